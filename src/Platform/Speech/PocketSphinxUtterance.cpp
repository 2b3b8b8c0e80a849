/*
 * Turns float samples into 16-bit PCM, fills a chunk buffer and passes each full chunk on to the
 * decoder. Where the cut callback splits a chunk, the part before the cut is decoded, the
 * utterance ended and the caller's callback run; the next utterance then replays some recent audio
 * before the rest of the chunk. The calls rely on one open flag and on sample counters that leave
 * replayed audio out.
 */
#include "Platform/Speech/PocketSphinxUtterance.h"

#include "Platform/AudioDevice/Pcm16.h"
#include "Platform/Speech/SpeechEngine.h"

#include <algorithm>

PocketSphinxUtterance::PocketSphinxUtterance(PocketSphinxDecoder& decoder, size_t chunkSamples, QString name,
    const std::function<void(ps_decoder_t*)>& prepare, size_t leadSamples)
    : PocketSphinxUtterance(decoder, decoder.claim(), chunkSamples, std::move(name), prepare, leadSamples)
{
}

PocketSphinxUtterance::PocketSphinxUtterance(PocketSphinxDecoder& decoder, PocketSphinxDecoder::Claim claim,
    size_t chunkSamples, QString name, const std::function<void(ps_decoder_t*)>& prepare, size_t leadSamples)
    : m_decoder(decoder)
    , m_claim(std::move(claim))
    , m_chunkSamples(chunkSamples)
    , m_name(std::move(name))
    , m_leadSamples(leadSamples)
{
    if (prepare)
        prepare(m_decoder.ps());
    m_decoder.resetCepstralMean();
    // A new stream restarts the frame count, so segment times count from this decode's audio.
    if (ps_start_stream(m_decoder.ps()) < 0 || ps_start_utt(m_decoder.ps()) < 0)
        fail(QStringLiteral("could not start"));
    m_open = true;
    m_pending.reserve(m_chunkSamples);
    m_processing.reserve(m_chunkSamples);
}

PocketSphinxUtterance::~PocketSphinxUtterance()
{
    release();
}

void PocketSphinxUtterance::feed(std::span<const float> samples, const CutIn& cutIn, const Ended& ended)
{
    while (!samples.empty()) {
        // Takes only what the chunk still lacks: with chunks of 1600 and 1500 pending, a feed of
        // 400 gives 100, processes the chunk and leaves 300 pending.
        const size_t count = std::min(m_chunkSamples - m_pending.size(), samples.size());
        for (const float sample : samples.first(count))
            m_pending.push_back(pcm16Of(sample));
        samples = samples.subspan(count);
        if (m_pending.size() == m_chunkSamples)
            process(cutIn, ended);
    }
}

void PocketSphinxUtterance::endUtterance()
{
    if (!m_pending.empty())
        process({}, {});
    // Cleared before the call that may fail, so that release() does not end the same utterance
    // twice.
    m_open = false;
    if (ps_end_utt(m_decoder.ps()) < 0)
        fail(QStringLiteral("could not finish"));
}

void PocketSphinxUtterance::startUtterance(size_t lead)
{
    if (ps_start_utt(m_decoder.ps()) < 0)
        fail(QStringLiteral("could not go on"));
    m_open = true;
    // With 16000 samples processed, 3200 kept and a lead of 4000, the lead becomes 3200 and the
    // utterance starts at 12800. The replay bypasses decode(), which would count and store those
    // samples a second time.
    lead = std::min(lead, m_recent.size());
    m_utteranceStart = m_processedSamples - lead;
    processRaw(std::span<const int16>(m_recent).last(lead));
}

void PocketSphinxUtterance::release()
{
    if (m_open)
        ps_end_utt(m_decoder.ps());
    m_open = false;
    m_claim.release();
}

void PocketSphinxUtterance::process(const CutIn& cutIn, const Ended& ended)
{
    // The chunk moves aside first: the pending samples must be empty whenever an utterance ends.
    std::swap(m_pending, m_processing);
    m_pending.clear();
    const std::span<const int16> chunk(m_processing);
    const std::optional<UtteranceCut> cut = cutIn ? cutIn(chunk) : std::nullopt;
    // A cut at 0 or past the chunk is ignored. One exactly at its end is valid: the remainder is
    // empty and decode() skips it.
    if (!cut || cut->at == 0 || cut->at > chunk.size()) {
        decode(chunk);
        return;
    }
    decode(chunk.first(cut->at));
    endUtterance();
    if (ended)
        ended(*cut);
    startUtterance(cut->lead);
    decode(chunk.subspan(cut->at));
}

void PocketSphinxUtterance::decode(std::span<const int16> pcm)
{
    if (pcm.empty())
        return;
    processRaw(pcm);
    m_processedSamples += pcm.size();
    if (m_leadSamples > 0) {
        // Stored before any cut is acted on, so a replay reaches right up to the cut.
        m_recent.insert(m_recent.end(), pcm.begin(), pcm.end());
        if (m_recent.size() > m_leadSamples)
            m_recent.erase(m_recent.begin(), m_recent.end() - long(m_leadSamples));
    }
}

void PocketSphinxUtterance::processRaw(std::span<const int16> pcm)
{
    if (!pcm.empty() && ps_process_raw(m_decoder.ps(), pcm.data(), pcm.size(), FALSE, FALSE) < 0)
        fail(QStringLiteral("failed on the audio"));
}

void PocketSphinxUtterance::fail(const QString& what) const
{
    throw SpeechEngineError(m_name + QLatin1Char(' ') + what);
}
