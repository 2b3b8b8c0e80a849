#pragma once

// Readiness of the primary speech model, published apart from the dictation state.
enum class SpeechModelState {
    notStarted,
    preparing,
    ready,
    failed,
};
