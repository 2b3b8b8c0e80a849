#pragma once

#include "Platform/Speech/Whisper/WhisperVocabulary.h"

#include <QHash>
#include <QString>

#include <memory>
#include <span>
#include <string>
#include <vector>

class Regex;

// Byte-level BPE between token ids and text: GPT-2's map of every byte to a printable code point,
// the vocabulary's strings, and the merges of tokenizer.json for encoding prompts.
class WhisperTokenizer
{
public:
    // `merges` are the pairs of byte-level strings in rank order.
    WhisperTokenizer(
        std::shared_ptr<const WhisperVocabulary> vocabulary, std::vector<std::pair<QString, QString>> merges);
    ~WhisperTokenizer();
    WhisperTokenizer(WhisperTokenizer&&) noexcept;
    WhisperTokenizer& operator=(WhisperTokenizer&&) noexcept;

    // The vocabulary and the merges of tokenizer.json in `folder`. Throws SpeechEngineError.
    static WhisperTokenizer load(const QString& folder);

    // GPT-2's printable stand-in of a byte, and back (absent for a code point that stands for no
    // byte).
    static char32_t codePointOfByte(unsigned char byte);
    static std::optional<unsigned char> byteOfCodePoint(char32_t codePoint);

    // The bytes the text tokens stand for; specials and timestamps are left out.
    std::string bytes(std::span<const int> tokens) const;
    // UTF-8 with every ill-formed sequence replaced by U+FFFD. With `holdPartialEnd` a trailing
    // sequence that is only incomplete (more tokens may finish it) is left out.
    static QString decodeUtf8(const std::string& bytes, bool holdPartialEnd = false);
    // The text of the tokens, leading and trailing spaces kept.
    QString text(std::span<const int> tokens) const;
    // Text tokens of `text` as written (no space added).
    std::vector<int> encode(const QString& text) const;

    const WhisperVocabulary& vocabulary() const { return *m_vocabulary; }

private:
    std::vector<int> encodePiece(const std::string& utf8) const;

    std::shared_ptr<const WhisperVocabulary> m_vocabulary;
    // Each token's bytes, by id.
    std::vector<std::string> m_tokenBytes;
    // "left right" (byte-level strings never hold a plain space) → rank.
    QHash<QString, int> m_mergeRanks;
    std::unique_ptr<Regex> m_pieces;
};
