/*
 * Sets up an utterance stream over the given decoder with the cut lengths, in samples, from the
 * header.
 */
#include "Platform/Speech/Parakeet/ParakeetStream.h"

UtteranceStream::Rules ParakeetStream::rules()
{
    return UtteranceStream::Rules {UtteranceBreaks::Lengths {kShortestSamples, kLongestSamples}, kPieceSamples,
        kGuessPauseSamples, QStringLiteral("Parakeet")};
}

ParakeetStream::ParakeetStream(UtteranceDecoder& decoder)
    : m_stream(decoder, rules())
{
}
