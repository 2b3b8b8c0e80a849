#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace sentencepiece {
class SentencePieceProcessor;
}

// A SentencePiece model as NeMo's speech models carry it (the tokenizer.model of a .nemo
// archive). A piece that starts with "▁" begins a word; "▁" alone is the word boundary of a word
// whose first piece does not carry one.
class SentencePieceTokenizer
{
public:
    // From the model file's bytes. Throws SpeechEngineError when they are not a model.
    static std::shared_ptr<SentencePieceTokenizer> fromModel(const QByteArray& model);
    // Throws SpeechEngineError when the file cannot be read or holds no model.
    static std::shared_ptr<SentencePieceTokenizer> load(const QString& path);
    ~SentencePieceTokenizer();
    SentencePieceTokenizer(const SentencePieceTokenizer&) = delete;
    SentencePieceTokenizer& operator=(const SentencePieceTokenizer&) = delete;

    // How many pieces there are; ids run from 0 to one less.
    int vocabularySize() const;
    QString piece(int id) const;
    // The ids of the text's pieces. Without word boundaries the lone "▁" pieces are left out.
    std::vector<int> encode(const QString& text, bool withWordBoundaries) const;

private:
    explicit SentencePieceTokenizer(std::unique_ptr<sentencepiece::SentencePieceProcessor> processor);

    std::unique_ptr<sentencepiece::SentencePieceProcessor> m_processor;
    int m_boundaryId;
};
