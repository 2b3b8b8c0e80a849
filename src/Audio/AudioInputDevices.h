#pragma once

#include <QList>
#include <QString>

#include <optional>

class AudioCapture;
class UserDefaults;

// The microphones the user may choose, the system default, and the stored choice.
class AudioInputDevices
{
public:
    struct Device
    {
        // The device's persistent id (the sound server's name for it).
        QString uid;
        QString name;

        bool operator==(const Device&) const = default;
    };

    AudioInputDevices(AudioCapture& capture, UserDefaults& defaults);

    // The inputs in the sound server's order; devices without input channels, uid or name are
    // left out.
    QList<Device> available() const;
    std::optional<Device> systemDefault() const;
    // The stored choice; none when absent, not a string, or a default-device aggregate.
    std::optional<QString> selectedUID() const;
    // Stores the choice (a missing name removes the stored name); no uid returns the choice to
    // the system default.
    void select(const std::optional<QString>& uid, const std::optional<QString>& name);

    // The device a recording starts on: the chosen one when it is connected, else the system
    // default. The stored choice is never changed here.
    std::optional<Device> inputDevice() const;

private:
    AudioCapture& m_capture;
    UserDefaults& m_defaults;
};
