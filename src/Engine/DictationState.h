#pragma once

// Where the one dictation that the coordinator runs at a time stands.
enum class DictationState {
    idle,
    recording,
    warmingUp,
    transcribing,
    formatting,
    inserting,
};
