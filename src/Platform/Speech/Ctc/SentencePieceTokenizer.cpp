/*
 * Turns text into the piece ids of a SentencePiece model and an id back into its piece, over the
 * library's processor. load reads a file and hands its bytes to fromModel, which must parse them
 * before the constructor can look up the lone word-boundary piece; encode later uses that id.
 */
#include "Platform/Speech/Ctc/SentencePieceTokenizer.h"

#include "Platform/Speech/SpeechEngine.h"

#include <QFile>

#include <sentencepiece_processor.h>

namespace {

const std::string kWordBoundaryUtf8 = "\xe2\x96\x81";

} // namespace

// The lookup goes through m_processor because the parameter has been moved from by then, so
// m_processor must stay declared before m_boundaryId.
SentencePieceTokenizer::SentencePieceTokenizer(std::unique_ptr<sentencepiece::SentencePieceProcessor> processor)
    : m_processor(std::move(processor))
    , m_boundaryId(m_processor->PieceToId(kWordBoundaryUtf8))
{
    // PieceToId gives the unknown piece's id for a piece the model lacks.
    if (m_processor->IdToPiece(m_boundaryId) != kWordBoundaryUtf8)
        m_boundaryId = -1;
}

SentencePieceTokenizer::~SentencePieceTokenizer() = default;

std::shared_ptr<SentencePieceTokenizer> SentencePieceTokenizer::fromModel(const QByteArray& model)
{
    auto processor = std::make_unique<sentencepiece::SentencePieceProcessor>();
    const sentencepiece::util::Status status
        = processor->LoadFromSerializedProto(std::string_view(model.constData(), size_t(model.size())));
    if (!status.ok())
        throw SpeechEngineError(
            QStringLiteral("not a SentencePiece model (%1)").arg(QString::fromStdString(status.ToString())));
    // The constructor is private, out of make_shared's reach.
    return std::shared_ptr<SentencePieceTokenizer>(new SentencePieceTokenizer(std::move(processor)));
}

std::shared_ptr<SentencePieceTokenizer> SentencePieceTokenizer::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpeechEngineError(QStringLiteral("cannot read %1 (%2)").arg(path, file.errorString()));
    return fromModel(file.readAll());
}

int SentencePieceTokenizer::vocabularySize() const
{
    return m_processor->GetPieceSize();
}

QString SentencePieceTokenizer::piece(int id) const
{
    if (id < 0 || id >= vocabularySize())
        return {};
    return QString::fromStdString(m_processor->IdToPiece(id));
}

std::vector<int> SentencePieceTokenizer::encode(const QString& text, bool withWordBoundaries) const
{
    std::vector<int> ids;
    // A failed encoding gives the same empty result as a text without pieces.
    if (!m_processor->Encode(text.toStdString(), &ids).ok())
        return {};
    // Pieces that join the mark to letters have other ids and stay. A boundary id of -1 matches
    // nothing, so nothing is erased.
    if (!withWordBoundaries)
        std::erase(ids, m_boundaryId);
    return ids;
}
