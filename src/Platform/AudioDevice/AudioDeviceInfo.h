#pragma once

#include <QString>

// An audio input as the sound server lists it.
struct AudioDeviceInfo
{
    // The sound server's stable name for the device (a PulseAudio source name).
    QString id;
    // Its human-readable label.
    QString description;
    // The most input channels it offers; 0 for a device without input.
    int channelCount = 0;

    bool operator==(const AudioDeviceInfo&) const = default;
};
