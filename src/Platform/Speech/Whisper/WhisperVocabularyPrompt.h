#pragma once

#include <QStringList>

#include <vector>

class WhisperTokenizer;

// The user's custom words as text the decoder reads before the audio's own (behind
// <|startofprev|>): a glossary line " Glossary: Mirvane, Zhang Wei, PostgreSQL." Text before a
// window primes Whisper to write its words the way that text spells them.
namespace WhisperVocabularyPrompt {

// The tokens of the glossary of `terms` (the newest last), at most `budget` of them. When not
// every term fits, the newest that fit are kept, in their order; a term too long for what is
// left is passed over. Blank terms and repeats are left out; without a term that fits there is
// no prompt (empty).
std::vector<int> tokens(const QStringList& terms, const WhisperTokenizer& tokenizer, int budget);

} // namespace WhisperVocabularyPrompt
