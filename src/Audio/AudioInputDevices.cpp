/*
 * Works out which microphone to record from. It asks AudioCapture for the devices and UserDefaults
 * for the choice on each call and keeps no copy of either, so a changed choice counts from the
 * next call. inputDevice() joins the two: the stored uid if available() lists it, else the system
 * default.
 */
#include "Audio/AudioInputDevices.h"

#include "Audio/AudioSettingsKeys.h"
#include "Platform/AudioDevice/AudioCapture.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// Choices stored by other builds may name an aggregate of the default device; it is never
// honoured as a choice.
const QString kDefaultAggregatePrefix = QStringLiteral("CADefaultDeviceAggregate");

} // namespace

// Both objects are held by reference and must outlive this one.
AudioInputDevices::AudioInputDevices(AudioCapture& capture, UserDefaults& defaults)
    : m_capture(capture)
    , m_defaults(defaults)
{
}

QList<AudioInputDevices::Device> AudioInputDevices::available() const
{
    QList<Device> devices;
    for (const AudioDeviceInfo& info : m_capture.inputDevices()) {
        if (info.channelCount <= 0 || info.id.isEmpty() || info.description.isEmpty())
            continue;
        devices.append(Device {info.id, info.description});
    }
    return devices;
}

std::optional<AudioInputDevices::Device> AudioInputDevices::systemDefault() const
{
    const auto info = m_capture.defaultInputDevice();
    if (!info || info->id.isEmpty() || info->description.isEmpty())
        return std::nullopt;
    return Device {info->id, info->description};
}

std::optional<QString> AudioInputDevices::selectedUID() const
{
    const auto uid = m_defaults.string(AudioSettingsKeys::inputDeviceUID).optional();
    // An aggregate's uid is only hidden from callers; the stored value stays until select()
    // replaces or removes it.
    if (!uid || uid->startsWith(kDefaultAggregatePrefix))
        return std::nullopt;
    return uid;
}

void AudioInputDevices::select(const std::optional<QString>& uid, const std::optional<QString>& name)
{
    // Without a uid a given name is ignored and both keys go, so no name is left without its
    // device.
    if (!uid) {
        m_defaults.remove(AudioSettingsKeys::inputDeviceUID);
        m_defaults.remove(AudioSettingsKeys::inputDeviceName);
        return;
    }
    m_defaults.setString(AudioSettingsKeys::inputDeviceUID, *uid);
    // A name kept from the previous choice would label the wrong device.
    if (name)
        m_defaults.setString(AudioSettingsKeys::inputDeviceName, *name);
    else
        m_defaults.remove(AudioSettingsKeys::inputDeviceName);
}

std::optional<AudioInputDevices::Device> AudioInputDevices::inputDevice() const
{
    // A chosen device that is unplugged is passed over but stays stored, so it is used again once
    // it is back.
    if (const auto uid = selectedUID()) {
        for (const Device& device : available()) {
            if (device.uid == *uid)
                return device;
        }
    }
    return systemDefault();
}
