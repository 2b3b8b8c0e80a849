#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The ids of the tokens that steer a decode, looked up by their strings in the vocabulary.
struct WhisperSpecialTokens
{
    int endOfText = -1;
    int startOfTranscript = -1;
    int english = -1;
    int transcribe = -1;
    int startOfPrevious = -1;
    // <|nospeech|>, or <|nocaptions|> in older English-only vocabularies.
    int noSpeech = -1;
    int noTimestamps = -1;
    // <|0.00|>: every id from here on is a timestamp, 0.02 s apart.
    int timestampBegin = -1;
};

// The token strings of a converted model (vocabulary.json, or vocabulary.txt one per line), index = id.
// The strings are GPT-2's byte-level forms ("Ġthe").
class WhisperVocabulary
{
public:
    // Throws SpeechEngineError when neither file is there, or one that is lacks a steering token.
    static WhisperVocabulary load(const QString& folder);
    // Throws SpeechEngineError when a steering token is missing.
    explicit WhisperVocabulary(std::vector<QString> tokens);

    int size() const { return int(m_tokens.size()); }
    // The byte-level string of `id` (empty for an id out of range).
    QString token(int id) const;
    std::optional<int> id(const QString& token) const;
    const WhisperSpecialTokens& specials() const { return m_specials; }
    // A multilingual vocabulary holds the empty token (the one GPT-2's English list lacks).
    bool isMultilingual() const { return m_multilingual; }
    // The token of a two-letter language code ("en" → <|en|>); absent when the model lacks it.
    std::optional<int> languageToken(const QString& language) const;
    // Ids below this are text.
    bool isText(int id) const { return id < m_specials.endOfText; }
    bool isTimestamp(int id) const { return id >= m_specials.timestampBegin; }

private:
    std::vector<QString> m_tokens;
    QHash<QString, int> m_ids;
    WhisperSpecialTokens m_specials;
    bool m_multilingual = false;
};
