#pragma once

#include "Engine/Vocabulary/TermTokenizer.h"
#include "Platform/Speech/Ctc/CtcKeywordSpotter.h"
#include "Platform/Speech/Ctc/SentencePieceTokenizer.h"
#include "Platform/Speech/TermAcoustics.h"

#include <memory>

// The booster's acoustic model, loaded: the Parakeet CTC network where its model is installed,
// whose log-probabilities of a recording score every span at once; PocketSphinx otherwise, which
// aligns the audio once per reading. Empty until loaded.
struct BoosterAcoustics
{
    BoosterAcoustics() = default;
    BoosterAcoustics(std::shared_ptr<TermAcoustics> aligner);
    BoosterAcoustics(std::shared_ptr<const SentencePieceTokenizer> pieces, std::shared_ptr<CtcKeywordSpotter> spotter);

    explicit operator bool() const { return tokenizer != nullptr; }

    // PocketSphinx's; null with the CTC network.
    std::shared_ptr<TermAcoustics> aligner;
    // The CTC network's; null with PocketSphinx.
    std::shared_ptr<CtcKeywordSpotter> spotter;
    // The tokens terms are spelled in: PocketSphinx's phones or the CTC network's pieces.
    // NOTE: PocketSphinx's reads `aligner`, so it is used only beside it.
    std::shared_ptr<const TermTokenizer> tokenizer;
};
