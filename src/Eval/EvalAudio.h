#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

#include <vector>

// Reads evaluation recordings as 16 kHz mono float samples and stores recorded cases as 16-bit
// PCM mono WAV at that rate. Both throw on failure and print nothing.
namespace EvalAudio {

constexpr int kSampleRate = 16000;

// Why a recording could not be brought to 16 kHz mono; the description is the bare case name.
class AudioError : public MirvaneError
{
public:
    enum class Kind {
        unreadable,
        converterUnavailable,
    };

    explicit AudioError(Kind kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// WAV and AIFF through libsndfile; m4a and CAF through FFmpeg where libsndfile cannot decode
// them. Throws AudioError, or MirvaneError with the decoder's text when the file cannot be
// opened or decoded.
std::vector<float> read16kMono(const QString& path);

// Creates or replaces the file; samples beyond full scale become the 16-bit extremes. Throws
// MirvaneError with the writer's text. A failed write may leave a partial file behind.
void writeWav16k(const std::vector<float>& samples, const QString& path);

} // namespace EvalAudio
