#include "Platform/Speech/Parakeet/ParakeetAttention.h"

#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperVectorMath.h"

#include <cmath>
#include <vector>

void parakeetRelativeAttention(const float* qkv, const float* positions, const float* biasU, const float* biasV,
    int frames, int heads, int dHead, float* out)
{
    const int width = heads * dHead;
    const int spans = 2 * frames - 1;
    const std::size_t perThread = std::size_t(frames) * (2 * dHead + frames + spans);
    std::vector<float> scratch(perThread * WhisperComputePool::maxThreads());
    const float scale = 1.0f / std::sqrt(float(dHead));
    WhisperComputePool::parallelFor(heads, 1, [&](std::int64_t first, std::int64_t last, int thread) {
        float* withU = scratch.data() + perThread * std::size_t(thread); // [frames, dHead]
        float* withV = withU + std::size_t(frames) * dHead; // [frames, dHead]
        float* scores = withV + std::size_t(frames) * dHead; // [frames, frames]
        float* byPosition = scores + std::size_t(frames) * frames; // [frames, spans]
        for (std::int64_t h = first; h < last; ++h) {
            const float* q = qkv + h * dHead;
            const float* k = qkv + width + h * dHead;
            const float* v = qkv + 2 * width + h * dHead;
            for (int i = 0; i < frames; ++i)
                for (int d = 0; d < dHead; ++d) {
                    const float value = q[std::size_t(i) * 3 * width + d];
                    withU[std::size_t(i) * dHead + d] = value + biasU[h * dHead + d];
                    withV[std::size_t(i) * dHead + d] = value + biasV[h * dHead + d];
                }
            whisperSgemm(true, frames, frames, dHead, 1.0f, withU, dHead, k, 3 * width, 0.0f, scores, frames);
            whisperSgemm(
                true, frames, spans, dHead, 1.0f, withV, dHead, positions + h * dHead, width, 0.0f, byPosition, spans);
            for (int i = 0; i < frames; ++i) {
                float* row = scores + std::size_t(i) * frames;
                const float* shifted = byPosition + std::size_t(i) * spans + (frames - 1 - i);
                for (int j = 0; j < frames; ++j)
                    row[j] = (row[j] + shifted[j]) * scale;
                whisperSoftmaxRow(row, frames);
            }
            whisperSgemm(
                false, frames, dHead, frames, 1.0f, scores, frames, v, 3 * width, 0.0f, out + h * dHead, width);
        }
    });
}
