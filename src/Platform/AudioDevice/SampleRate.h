#pragma once

// Mono samples per second of every recording, conversion and decode: the speech engine's rate.
inline constexpr int kSpeechSampleRate = 16000;
