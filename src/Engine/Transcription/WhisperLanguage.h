#pragma once

#include <QString>

// The language the transcribers, their live decode and the second ear ask Whisper to decode in.
inline const QString kWhisperLanguage = QStringLiteral("en");
