#pragma once

#include "Platform/Speech/Whisper/WhisperTokenizer.h"

#include <memory>

// A small multilingual-style vocabulary for the decoding tests: the 256 single bytes (id = byte),
// the merges of " hello" and " world", the empty token, the steering tokens and the 1501
// timestamps.
namespace WhisperTinyVocabulary {

std::vector<QString> tokens();
std::vector<std::pair<QString, QString>> merges();
std::shared_ptr<const WhisperVocabulary> vocabulary();
std::shared_ptr<const WhisperTokenizer> tokenizer();
// The id of <|index·0.02|>.
int timestamp(int index);

} // namespace WhisperTinyVocabulary
