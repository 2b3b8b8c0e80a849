#pragma once

#include "Platform/AudioDevice/SampleRate.h"

#include <vector>

// Mono 32-bit float samples, always at kSpeechSampleRate.
using AudioSamples = std::vector<float>;
