#pragma once

#include <algorithm>
#include <cstdint>

// A sample in -1…1 as 16-bit PCM, symmetric: -1 gives -32,767, never -32,768.
inline int16_t pcm16Of(float sample)
{
    return static_cast<int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
}
