/*
 * Builds a tokenizer whose token ids can be worked out by hand. A token's id is its position in
 * tokens(), so merges(), tokens() and timestamp() must change together.
 */
#include "support/WhisperTinyVocabulary.h"

namespace WhisperTinyVocabulary {

namespace {

// Spells text with the tokenizer's own byte mapping, so that merge parts match the single-byte
// tokens.
QString byteLevel(const char* text)
{
    QString result;
    for (const char* c = text; *c; ++c)
        result.append(QChar(char16_t(WhisperTokenizer::codePointOfByte(static_cast<unsigned char>(*c)))));
    return result;
}

} // namespace

std::vector<std::pair<QString, QString>> merges()
{
    // Order matters: each part is a single byte or the product of an earlier pair. " hello" comes
    // from the fifth pair and gets id 256 + 4 = 260.
    const char* pairs[][2] = {{" ", "h"}, {"e", "l"}, {" h", "el"}, {"l", "o"}, {" hel", "lo"}, {" ", "w"}, {"o", "r"},
        {" w", "or"}, {"l", "d"}, {" wor", "ld"}};
    std::vector<std::pair<QString, QString>> result;
    for (const auto& pair : pairs)
        result.emplace_back(byteLevel(pair[0]), byteLevel(pair[1]));
    return result;
}

std::vector<QString> tokens()
{
    std::vector<QString> result;
    for (int byte = 0; byte < 256; ++byte)
        result.push_back(QString(QChar(char16_t(WhisperTokenizer::codePointOfByte(static_cast<unsigned char>(byte))))));
    for (const auto& [left, right] : merges())
        result.push_back(left + right);
    result.push_back(QString());
    for (const char* special : {"<|endoftext|>", "<|startoftranscript|>", "<|en|>", "<|transcribe|>", "<|startofprev|>",
             "<|nospeech|>", "<|notimestamps|>"})
        result.push_back(QString::fromLatin1(special));
    for (int i = 0; i <= 1500; ++i)
        result.push_back(QStringLiteral("<|%1|>").arg(i * 0.02, 0, 'f', 2));
    return result;
}

std::shared_ptr<const WhisperVocabulary> vocabulary()
{
    return std::make_shared<const WhisperVocabulary>(tokens());
}

std::shared_ptr<const WhisperTokenizer> tokenizer()
{
    return std::make_shared<const WhisperTokenizer>(vocabulary(), merges());
}

int timestamp(int index)
{
    // Bytes, merges, the empty token and the steering tokens come first, so index 0 is id 274 and
    // index 50, <|1.00|>, is 324.
    return 256 + 10 + 1 + 7 + index;
}

} // namespace WhisperTinyVocabulary
