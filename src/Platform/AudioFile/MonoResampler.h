#pragma once

#include "Platform/AudioFile/DecodedAudio.h"

#include <QString>

#include <optional>
#include <vector>

// Brings a whole recording to mono at another rate: channels averaged, then resampled with
// libsoxr at its high quality, flushed to the end so that no tail is lost.
class MonoResampler
{
public:
    // None (and `error` says why) when the resampler cannot be made or fails.
    static std::optional<std::vector<float>> toMono(const DecodedAudio& audio, int targetRate, QString* error);
};
