#pragma once

#include <QString>
#include <optional>

// One recognized word with how sure the engine was of it. Times count from the first sample
// handed to the engine, that is from the start of the silence put before the recording.
struct ConfidenceWord
{
    // The token texts joined without separators.
    QString text;
    // The lowest confidence of the word's tokens, 0…1.
    float confidence = 0;
    double start = 0;
    double end = 0;
    // Below this the word is unsure; the recognizer sets the run's threshold.
    float lowThreshold = standardLowThreshold;

    bool operator==(const ConfidenceWord&) const = default;

    static constexpr float standardLowThreshold = 0.65f;

    // Strictly below the threshold; a word at the threshold is not low.
    bool isLowConfidence() const { return confidence < lowThreshold; }

    // The threshold MIRVANE_LOWCONF_THRESHOLD's text asks for: its value when the whole text is
    // a number, else 0.65 (absent: the variable is unset).
    static float lowConfidenceThreshold(const std::optional<QString>& text);

    // The percent text of log lines: 0.876 → "88%" (halves round away from zero).
    static QString pct(float value);
};
