#pragma once

// How a delivery ended.
enum class InsertionOutcome {
    // Delivered, or nothing to deliver, or the delivery check gave no verdict.
    pasted,
    // No editable text field had focus, so nothing was pasted.
    noEditableField,
    // The paste was sent but the focused field did not change.
    targetUnchanged,
};
