/*
 * Loads the list of token strings, in which a token's position is its id, and answers lookups in
 * both directions. The loader prefers the JSON file to the text file and hands the strings to the
 * constructor, which builds the reverse index and then resolves the special tokens through it. A
 * required special that is absent throws, so a constructed vocabulary has all of them.
 */
#include "Platform/Speech/Whisper/WhisperVocabulary.h"

#include "Platform/Speech/SpeechEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

// Absent means the file could not be opened, which lets the caller try another one; an empty file
// still yields an empty array.
std::optional<QByteArray> readVocabularyFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

std::vector<QString> vocabularyFromJson(const QByteArray& bytes, const QString& path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A parse error leaves a null document, which is no array either, so both cases end here.
    if (!document.isArray())
        throw SpeechEngineError(QStringLiteral("the vocabulary “%1” is not a JSON array of tokens").arg(path));
    std::vector<QString> tokens;
    const QJsonArray array = document.array();
    tokens.reserve(size_t(array.size()));
    for (const QJsonValue& value : array) {
        if (!value.isString())
            throw SpeechEngineError(QStringLiteral("the vocabulary “%1” holds a token that is not text").arg(path));
        tokens.push_back(value.toString());
    }
    return tokens;
}

// A trailing carriage return is part of the line ending only when every line has one.
std::vector<QString> vocabularyFromLines(const QByteArray& bytes)
{
    // A final line break leaves one empty entry, which is dropped: "a\nb\n" gives two tokens.
    // Empty lines elsewhere stay, because removing one would shift every later id.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    const bool crlf = !lines.isEmpty()
        && std::all_of(lines.begin(), lines.end(), [](const QByteArray& line) { return line.endsWith('\r'); });
    std::vector<QString> tokens;
    tokens.reserve(size_t(lines.size()));
    for (QByteArray& line : lines) {
        if (crlf)
            line.chop(1);
        tokens.push_back(QString::fromUtf8(line));
    }
    return tokens;
}

} // namespace

WhisperVocabulary WhisperVocabulary::load(const QString& folder)
{
    const QString json = folder + QStringLiteral("/vocabulary.json");
    // Once vocabulary.json opens, it decides: malformed content throws and does not fall back to
    // vocabulary.txt.
    if (const auto bytes = readVocabularyFile(json))
        return WhisperVocabulary(vocabularyFromJson(*bytes, json));
    if (const auto bytes = readVocabularyFile(folder + QStringLiteral("/vocabulary.txt")))
        return WhisperVocabulary(vocabularyFromLines(*bytes));
    throw SpeechEngineError(QStringLiteral("no vocabulary.json or vocabulary.txt in “%1”").arg(folder));
}

WhisperVocabulary::WhisperVocabulary(std::vector<QString> tokens)
    : m_tokens(std::move(tokens))
{
    m_ids.reserve(qsizetype(m_tokens.size()));
    // A string listed twice maps to its last id, while token() still returns it for both.
    for (size_t i = 0; i < m_tokens.size(); ++i)
        m_ids.insert(m_tokens[i], int(i));
    // Returns the id of the first name found, so the order of names is their preference. The error
    // mentions the first name only. It searches m_ids, which must be filled before this is called.
    const auto required = [this](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (const auto found = id(QString::fromLatin1(name)))
                return *found;
        }
        throw SpeechEngineError(
            QStringLiteral("the vocabulary lacks the token %1").arg(QString::fromLatin1(*names.begin())));
    };
    m_specials.endOfText = required({"<|endoftext|>"});
    m_specials.startOfTranscript = required({"<|startoftranscript|>"});
    m_specials.english = required({"<|en|>"});
    m_specials.transcribe = required({"<|transcribe|>"});
    m_specials.startOfPrevious = required({"<|startofprev|>"});
    // Vocabularies name this token in two ways; the second is tried only when the first is absent.
    m_specials.noSpeech = required({"<|nospeech|>", "<|nocaptions|>"});
    m_specials.noTimestamps = required({"<|notimestamps|>"});
    m_specials.timestampBegin = required({"<|0.00|>"});
    m_multilingual = m_ids.contains(QString());
}

QString WhisperVocabulary::token(int id) const
{
    return id >= 0 && id < size() ? m_tokens[size_t(id)] : QString();
}

std::optional<int> WhisperVocabulary::id(const QString& token) const
{
    const auto found = m_ids.constFind(token);
    if (found == m_ids.constEnd())
        return std::nullopt;
    return found.value();
}

std::optional<int> WhisperVocabulary::languageToken(const QString& language) const
{
    // Wraps the code in the markers of special tokens, so "en" looks up "<|en|>"; a code without
    // such a token gives no value.
    return id(QStringLiteral("<|") + language + QStringLiteral("|>"));
}
