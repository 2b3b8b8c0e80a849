#pragma once

#include <QtGlobal>

#include <vector>

// A whole recording as decoded from its file: 32-bit float samples in -1…1, frames one after
// another with their channels interleaved, at the file's own rate.
struct DecodedAudio
{
    std::vector<float> samples;
    int channels = 0;
    int sampleRate = 0;

    qint64 frames() const { return channels > 0 ? qint64(samples.size()) / channels : 0; }
};
