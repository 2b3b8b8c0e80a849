#include "Platform/Speech/Whisper/WhisperTokenizer.h"

#include "Platform/Foundation/Regex.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <limits>

namespace {

// GPT-2's byte map: printable Latin-1 bytes stand for themselves, the other 68 take U+0100 upward
// in byte order.
struct WhisperByteMap
{
    std::array<char32_t, 256> codePoints {};
    // Indexed by code point; -1 where none stands for a byte.
    std::array<int, 512> bytes {};

    WhisperByteMap()
    {
        bytes.fill(-1);
        char32_t next = 0x100;
        for (int byte = 0; byte < 256; ++byte) {
            // Left out are 0x00–0x20, 0x7F–0xA0 and 0xAD (33 + 34 + 1). The space is the 33rd and
            // takes U+0120; 0xAD comes last and takes U+0143, so 512 entries are enough for the
            // way back.
            const bool printable = (byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xAC) || byte >= 0xAE;
            codePoints[size_t(byte)] = printable ? char32_t(byte) : next++;
            bytes[size_t(codePoints[size_t(byte)])] = byte;
        }
    }
};

const WhisperByteMap& whisperByteMap()
{
    // A local static is built once, on the first call, even when several threads make that call
    // together.
    static const WhisperByteMap map;
    return map;
}

// The pre-tokenizer of GPT-2: contractions, letters, numbers, other symbols, each with at most one
// space before it, and runs of white space. A function, not a global, so that a tokenizer made
// while another file's globals are set up finds it made.
QString whisperPiecePattern()
{
    // Alternatives are tried from left to right. The look-ahead makes a run of white space give up
    // its last character when a word follows: "a  b" with two spaces splits into "a", " " and "
    // b". The final \s+ takes what the look-ahead refuses, such as a single line break before a
    // word.
    return QStringLiteral("'s|'t|'re|'ve|'m|'ll|'d| ?\\p{L}+| ?\\p{N}+| ?[^\\s\\p{L}\\p{N}]+|\\s+(?!\\S)|\\s+");
}

// Undoes byteLevelOf. A code point that stands for no byte adds nothing to the result.
std::string bytesOfByteLevel(const QString& token)
{
    std::string bytes;
    for (const char32_t codePoint : token.toUcs4()) {
        if (const auto byte = WhisperTokenizer::byteOfCodePoint(codePoint))
            bytes.push_back(char(*byte));
    }
    return bytes;
}

QString byteLevelOf(const std::string& bytes)
{
    QString text;
    for (const char byte : bytes)
        text.append(QChar(char16_t(WhisperTokenizer::codePointOfByte(static_cast<unsigned char>(byte)))));
    return text;
}

std::vector<std::pair<QString, QString>> mergesFromTokenizerJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpeechEngineError(QStringLiteral("no tokenizer.json in “%1”").arg(path));
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A missing key or unparsable JSON yields undefined values and empty objects along this chain,
    // so the array check below catches all of those cases.
    const QJsonValue merges
        = document.object().value(QStringLiteral("model")).toObject().value(QStringLiteral("merges"));
    if (!merges.isArray())
        throw SpeechEngineError(QStringLiteral("the tokenizer “%1” has no BPE merges").arg(path));
    std::vector<std::pair<QString, QString>> pairs;
    const QJsonArray array = merges.toArray();
    pairs.reserve(size_t(array.size()));
    for (const QJsonValue& merge : array) {
        // Newer files write a pair as a two-item array, older ones as "left right".
        if (merge.isArray() && merge.toArray().size() == 2) {
            pairs.emplace_back(merge.toArray().at(0).toString(), merge.toArray().at(1).toString());
            continue;
        }
        // A merge that is neither a string nor a two-item array becomes an empty string here,
        // which splits into one part and is refused like any other wrong count.
        const QStringList parts = merge.toString().split(QLatin1Char(' '));
        if (parts.size() != 2)
            throw SpeechEngineError(QStringLiteral("the tokenizer “%1” holds a malformed merge").arg(path));
        pairs.emplace_back(parts[0], parts[1]);
    }
    return pairs;
}

} // namespace

WhisperTokenizer::WhisperTokenizer(
    std::shared_ptr<const WhisperVocabulary> vocabulary, std::vector<std::pair<QString, QString>> merges)
    : m_vocabulary(std::move(vocabulary))
    , m_pieces(std::make_unique<Regex>(whisperPiecePattern()))
{
    m_tokenBytes.reserve(size_t(m_vocabulary->size()));
    // Tokens that are not text get an empty string instead of being skipped, so that the index
    // stays equal to the id.
    for (int id = 0; id < m_vocabulary->size(); ++id)
        m_tokenBytes.push_back(m_vocabulary->isText(id) ? bytesOfByteLevel(m_vocabulary->token(id)) : std::string());
    m_mergeRanks.reserve(qsizetype(merges.size()));
    // The position in the list is the rank, and a lower rank merges earlier. A pair listed twice
    // keeps its later rank, because insert replaces the value.
    for (size_t rank = 0; rank < merges.size(); ++rank)
        m_mergeRanks.insert(merges[rank].first + QLatin1Char(' ') + merges[rank].second, int(rank));
}

// Defaulted here and not in the header, where Regex is only declared: the unique_ptr needs the
// complete type to delete it.
WhisperTokenizer::~WhisperTokenizer() = default;
WhisperTokenizer::WhisperTokenizer(WhisperTokenizer&&) noexcept = default;
WhisperTokenizer& WhisperTokenizer::operator=(WhisperTokenizer&&) noexcept = default;

WhisperTokenizer WhisperTokenizer::load(const QString& folder)
{
    auto vocabulary = std::make_shared<const WhisperVocabulary>(WhisperVocabulary::load(folder));
    return WhisperTokenizer(std::move(vocabulary), mergesFromTokenizerJson(folder + QStringLiteral("/tokenizer.json")));
}

char32_t WhisperTokenizer::codePointOfByte(unsigned char byte)
{
    return whisperByteMap().codePoints[byte];
}

std::optional<unsigned char> WhisperTokenizer::byteOfCodePoint(char32_t codePoint)
{
    // The size check must come first, since it keeps the index within the table for code points of
    // U+0200 and above.
    if (codePoint >= whisperByteMap().bytes.size() || whisperByteMap().bytes[codePoint] < 0)
        return std::nullopt;
    return static_cast<unsigned char>(whisperByteMap().bytes[codePoint]);
}

std::string WhisperTokenizer::bytes(std::span<const int> tokens) const
{
    std::string joined;
    for (const int token : tokens) {
        // Ids outside the vocabulary are passed over without an error.
        if (token >= 0 && token < int(m_tokenBytes.size()))
            joined += m_tokenBytes[size_t(token)];
    }
    return joined;
}

QString WhisperTokenizer::decodeUtf8(const std::string& bytes, bool holdPartialEnd)
{
    constexpr char32_t replacement = 0xFFFD;
    std::u32string decoded;
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            decoded.push_back(lead);
            ++i;
            continue;
        }
        int continuations = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 could only start overlong forms and F5 upward lies past U+10FFFF, so they fall
        // to the last branch, as do stray continuation bytes.
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            // Only the first continuation byte has a narrower range: E0 and F0 raise the lower
            // bound against overlong forms, ED lowers the upper one against surrogates, and F4
            // does so to stop at U+10FFFF.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            decoded.push_back(replacement);
            ++i;
            continue;
        }
        // The mask keeps the lead's payload: 0x1F, 0x0F or 0x07 for one, two or three
        // continuations. E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC.
        char32_t codePoint = lead & (0x3F >> continuations);
        int taken = 0;
        bool valid = true;
        while (taken < continuations) {
            const size_t at = i + 1 + size_t(taken);
            // Running out of bytes leaves `valid` true, which tells a cut sequence from a broken
            // one below.
            if (at >= bytes.size())
                break;
            const auto next = static_cast<unsigned char>(bytes[at]);
            if (next < (taken == 0 ? low : 0x80) || next > (taken == 0 ? high : 0xBF)) {
                valid = false;
                break;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
            ++taken;
        }
        if (valid && taken == continuations) {
            decoded.push_back(codePoint);
        } else if (valid && holdPartialEnd) {
            // Only the end of the bytes cut the sequence short: the next token may complete it.
            break;
        } else {
            decoded.push_back(replacement);
        }
        // The byte that broke a sequence is not counted in `taken`, so it is read again as a lead:
        // E2 82 41 gives one U+FFFD and then "A".
        i += 1 + size_t(taken);
    }
    return QString::fromUcs4(decoded.data(), qsizetype(decoded.size()));
}

QString WhisperTokenizer::text(std::span<const int> tokens) const
{
    return decodeUtf8(bytes(tokens));
}

std::vector<int> WhisperTokenizer::encode(const QString& text) const
{
    std::vector<int> tokens;
    for (const Regex::Match& match : m_pieces->allMatches(text)) {
        // Each piece is merged on its own, so no token spans two pieces.
        const std::vector<int> piece = encodePiece(match.captured().toStdString());
        tokens.insert(tokens.end(), piece.begin(), piece.end());
    }
    return tokens;
}

std::vector<int> WhisperTokenizer::encodePiece(const std::string& utf8) const
{
    std::vector<QString> symbols;
    // One symbol per byte, not per character: "é" starts as two symbols.
    for (const char byte : utf8)
        symbols.push_back(byteLevelOf(std::string(1, byte)));
    // Each round joins the lowest-ranked adjacent pair wherever it occurs, which shortens the list
    // by at least one symbol, so the loop ends.
    while (symbols.size() > 1) {
        int bestRank = std::numeric_limits<int>::max();
        size_t best = 0;
        for (size_t i = 0; i + 1 < symbols.size(); ++i) {
            const auto rank = m_mergeRanks.constFind(symbols[i] + QLatin1Char(' ') + symbols[i + 1]);
            if (rank != m_mergeRanks.constEnd() && rank.value() < bestRank) {
                bestRank = rank.value();
                best = i;
            }
        }
        if (bestRank == std::numeric_limits<int>::max())
            break;
        const QString left = symbols[best];
        const QString right = symbols[best + 1];
        std::vector<QString> merged;
        merged.reserve(symbols.size());
        for (size_t i = 0; i < symbols.size(); ++i) {
            if (i + 1 < symbols.size() && symbols[i] == left && symbols[i + 1] == right) {
                merged.push_back(left + right);
                // Skips the right half just merged, so matches never overlap: "a a a" with the
                // pair (a, a) becomes "aa a".
                ++i;
            } else {
                merged.push_back(symbols[i]);
            }
        }
        symbols = std::move(merged);
    }
    std::vector<int> ids;
    for (const QString& symbol : symbols) {
        if (const auto id = m_vocabulary->id(symbol)) {
            ids.push_back(*id);
            continue;
        }
        // Every single byte is a token; a symbol the vocabulary lacks falls apart into them.
        for (const char byte : bytesOfByteLevel(symbol)) {
            if (const auto id = m_vocabulary->id(byteLevelOf(std::string(1, byte))))
                ids.push_back(*id);
        }
    }
    return ids;
}
