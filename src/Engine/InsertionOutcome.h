#pragma once

// How a delivery ended.
enum class InsertionOutcome {
    // Delivered, or nothing to deliver.
    pasted,
    // No editable text field had focus, so nothing was pasted.
    noEditableField,
    // The paste was sent but the focused field did not change.
    targetUnchanged,
    // A password field had focus, so nothing was pasted and the clipboard was not touched.
    secureField,
    // The application did not say in time whether its focused field is a password field, so
    // nothing was pasted and the clipboard was not touched.
    secureFieldUnanswered,
    // The paste was sent and read, but nothing showed that the text arrived.
    unconfirmed,
};
