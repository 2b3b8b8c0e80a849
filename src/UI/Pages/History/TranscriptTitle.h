#pragma once

#include <QString>

// The short title of a saved dictation: the first seven words of its first sentence, trimmed
// of punctuation at both ends and with the first letter upper-cased; "Untitled dictation" when
// nothing is left.
namespace TranscriptTitle {

inline constexpr int maximumWords = 7;

QString of(const QString& text);

} // namespace TranscriptTitle
