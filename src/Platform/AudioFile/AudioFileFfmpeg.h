#pragma once

#include "Platform/AudioFile/DecodedAudio.h"

#include <QString>

#include <optional>

// Compressed recordings through FFmpeg's libavformat and libavcodec: AAC in M4A, and CAF with
// codecs libsndfile does not decode. A build without those libraries reads nothing and says so.
class AudioFileFfmpeg
{
public:
    static bool isAvailable();
    // The first audio stream, decoded whole; none (and `error` says why) when the file cannot be
    // opened or decoded.
    static std::optional<DecodedAudio> read(const QString& path, QString* error);
};
