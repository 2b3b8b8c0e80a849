#pragma once

#include <QString>

// The language the Whisper transcriber and the second ear ask Whisper to decode in.
inline const QString kWhisperLanguage = QStringLiteral("en");
