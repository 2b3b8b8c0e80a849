#pragma once

#include <span>
#include <vector>

// Log-mel features of 16 kHz mono samples, row-major [melBins, 3000]: one 30 s window. Samples beyond 30 s
// are ignored; a shorter input is padded with digital silence before the transform (openai's padding, floored
// like a pause), and `frames` receives the number of frames that carry audio (samples / 160, at most 3000).
std::vector<float> whisperLogMel(std::span<const float> samples, int melBins, int* frames = nullptr);

// Log-mel features of a whole recording, computed once, as the reference decoders compute them for a long
// recording: each frame sees the audio on both sides of it, also across the edges of the 30 s windows, and
// the floor follows the loudest frame of the whole recording.
class WhisperRecordingMel
{
public:
    WhisperRecordingMel(std::span<const float> samples, int melBins);

    // [melBins, 3000]: the `count` (≤ 3000) frames from frame `seek`, then zero features.
    std::vector<float> window(int seek, int count) const;

private:
    int m_melBins;
    // samples / 160.
    int m_frames;
    // [melBins, m_columns]: one frame more than the audio's, which counts for the floor only.
    int m_columns;
    std::vector<float> m_values;
};

// The Slaney-scale, area-normalised mel filterbank [melBins, 201] of a 400-point FFT at 16 kHz.
std::vector<float> whisperMelFilters(int melBins);
