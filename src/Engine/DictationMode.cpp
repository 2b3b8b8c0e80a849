/*
 * Maps the mode to its two textual forms and reads one of them back; the forms differ only for
 * on-device, written with a hyphen here and an underscore for the backend.
 */
#include "Engine/DictationMode.h"

QString toString(DictationMode mode)
{
    return mode == DictationMode::fast ? QStringLiteral("fast") : QStringLiteral("on-device");
}

std::optional<DictationMode> dictationModeFromString(const QString& text)
{
    if (text == QLatin1String("on-device"))
        return DictationMode::onDevice;
    if (text == QLatin1String("fast"))
        return DictationMode::fast;
    return std::nullopt;
}

QString backendValue(DictationMode mode)
{
    return mode == DictationMode::fast ? QStringLiteral("fast") : QStringLiteral("on_device");
}
