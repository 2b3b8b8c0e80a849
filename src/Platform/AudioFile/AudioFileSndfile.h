#pragma once

#include "Platform/AudioFile/DecodedAudio.h"

#include <QString>

#include <optional>
#include <vector>

// Audio files through libsndfile: WAV, AIFF and the CAF files it knows (PCM, ALAC).
class AudioFileSndfile
{
public:
    // The whole file; none (and `error` says why) when it cannot be opened or read.
    static std::optional<DecodedAudio> read(const QString& path, QString* error);
    // Creates or replaces a 16-bit PCM mono WAV file. Samples beyond full scale are clipped to
    // the 16-bit extremes, never wrapped. False (and `error` says why) on failure.
    static bool writeWav16(const std::vector<float>& samples, int sampleRate, const QString& path, QString* error);
};
