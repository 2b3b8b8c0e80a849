#pragma once

#include "Platform/Speech/PocketSphinxDecoder.h"
#include "Platform/Speech/UtteranceBreaks.h"

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <vector>

// A decode of audio that arrives in pieces, holding its decoder from the start to the release.
// The audio goes to the decoder in chunks of one size counted from the first sample, however it
// was fed: the decoder's running cepstral mean moves with the pieces it is handed, so the same
// chunks give the same result bit for bit. Used from one thread at a time.
class PocketSphinxUtterance
{
public:
    // Where within the next chunk the current utterance ends, if it ends there.
    using CutIn = std::function<std::optional<UtteranceCut>(std::span<const int16> chunk)>;
    // Runs once the audio up to a cut is decoded and the utterance ended, before the next opens:
    // the ended utterance's segments can be read.
    using Ended = std::function<void(const UtteranceCut& cut)>;

    // Claims `decoder` (waiting while another holds it), lets `prepare` set its search, starts
    // from the model's own cepstral mean and opens the first utterance. `name` says in errors
    // what failed ("the speech decoder"). An utterance after a cut can hear again at most
    // `leadSamples` of the audio before it. Throws SpeechEngineError; so may `prepare`.
    PocketSphinxUtterance(PocketSphinxDecoder& decoder, size_t chunkSamples, QString name,
        const std::function<void(ps_decoder_t*)>& prepare = {}, size_t leadSamples = 0);
    // The same with the decoder's claim already taken.
    PocketSphinxUtterance(PocketSphinxDecoder& decoder, PocketSphinxDecoder::Claim claim, size_t chunkSamples,
        QString name, const std::function<void(ps_decoder_t*)>& prepare = {}, size_t leadSamples = 0);
    // Drops an open utterance and frees the decoder.
    ~PocketSphinxUtterance();
    PocketSphinxUtterance(const PocketSphinxUtterance&) = delete;
    PocketSphinxUtterance& operator=(const PocketSphinxUtterance&) = delete;

    ps_decoder_t* ps() const { return m_decoder.ps(); }
    // Audio of the stream handed to the decoder so far, in samples (what an utterance heard
    // again counted once).
    size_t processedSamples() const { return m_processedSamples; }
    // Where in the stream the current utterance's audio begins.
    size_t utteranceStart() const { return m_utteranceStart; }

    // Hands every chunk that fills up to the decoder, ending the utterance where `cutIn` says
    // and opening the next. Throws SpeechEngineError.
    void feed(std::span<const float> samples, const CutIn& cutIn = {}, const Ended& ended = {});
    // Hands over the rest short of a chunk and ends the utterance: its segments can be read until
    // the next starts or the decoder is released. Throws SpeechEngineError.
    void endUtterance();
    // Frees the decoder for others; nothing may be fed after.
    void release();

private:
    // Opens the next utterance after an ended one, hearing first the last `lead` samples
    // again. Throws SpeechEngineError.
    void startUtterance(size_t lead);
    void process(const CutIn& cutIn, const Ended& ended);
    void decode(std::span<const int16> pcm);
    void processRaw(std::span<const int16> pcm);
    [[noreturn]] void fail(const QString& what) const;

    PocketSphinxDecoder& m_decoder;
    PocketSphinxDecoder::Claim m_claim;
    const size_t m_chunkSamples;
    const QString m_name;
    std::vector<int16> m_pending;
    std::vector<int16> m_processing;
    // The latest audio decoded, for the next utterance to hear again.
    const size_t m_leadSamples;
    std::vector<int16> m_recent;
    bool m_open = false;
    size_t m_processedSamples = 0;
    size_t m_utteranceStart = 0;
};
