/*
 * Pairs each acoustic model with a tokenizer that spells terms in that model's own units.
 */
#include "Engine/Transcription/BoosterAcoustics.h"

#include "Engine/Transcription/AcousticTermTokenizer.h"

namespace {

class PieceTermTokenizer final : public TermTokenizer
{
public:
    explicit PieceTermTokenizer(std::shared_ptr<const SentencePieceTokenizer> pieces)
        : m_pieces(std::move(pieces))
    {
    }

    std::vector<int> encode(const QString& text, bool withWordBoundaries) const override
    {
        return m_pieces->encode(text, withWordBoundaries);
    }

private:
    std::shared_ptr<const SentencePieceTokenizer> m_pieces;
};

} // namespace

// The aligner is copied, not moved, because the tokenizer's initializer still reads the parameter.
// A null aligner gives no tokenizer, so the object tests false.
BoosterAcoustics::BoosterAcoustics(std::shared_ptr<TermAcoustics> aligner)
    : aligner(aligner)
    , tokenizer(aligner ? std::make_shared<AcousticTermTokenizer>(*aligner) : nullptr)
{
}

// The tokenizer shares ownership of the pieces, so it does not depend on the spotter.
BoosterAcoustics::BoosterAcoustics(
    std::shared_ptr<const SentencePieceTokenizer> pieces, std::shared_ptr<CtcKeywordSpotter> spotter)
    : spotter(std::move(spotter))
    , tokenizer(std::make_shared<PieceTermTokenizer>(std::move(pieces)))
{
}
