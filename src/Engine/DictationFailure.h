#pragma once

// The one failure reported for a dictation that ended without a result.
enum class DictationFailure {
    microphoneUnavailable,
    speechModelUnavailable,
    transcriptionFailed,
    formattingFailed,
    insertionFailed,
};
