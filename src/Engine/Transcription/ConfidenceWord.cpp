/*
 * Reads the low-confidence threshold from optional text and formats confidences for display.
 */
#include "Engine/Transcription/ConfidenceWord.h"

#include "Platform/Foundation/Environment.h"

#include <cmath>

float ConfidenceWord::lowConfidenceThreshold(const std::optional<QString>& text)
{
    if (!text)
        return standardLowThreshold;
    // Text that does not parse gives the standard threshold, just as no text does.
    const std::optional<double> number = Environment::parseNumber(*text);
    return number ? static_cast<float>(*number) : standardLowThreshold;
}

QString ConfidenceWord::pct(float value)
{
    // Rounded to a whole percent: 0.876 gives 88%.
    return QString::number(std::lround(value * 100.0f)) + QLatin1Char('%');
}
