#include "Engine/Transcription/ConfidenceWord.h"

#include "Platform/Foundation/Environment.h"

#include <cmath>

float ConfidenceWord::lowConfidenceThreshold()
{
    static const float threshold = lowConfidenceThreshold(Environment::text("MIRVANE_LOWCONF_THRESHOLD"));
    return threshold;
}

float ConfidenceWord::lowConfidenceThreshold(const std::optional<QString>& text)
{
    constexpr float standard = 0.65f;
    if (!text)
        return standard;
    const std::optional<double> number = Environment::parseNumber(*text);
    return number ? static_cast<float>(*number) : standard;
}

QString ConfidenceWord::pct(float value) { return QString::number(std::lround(value * 100.0f)) + QLatin1Char('%'); }
