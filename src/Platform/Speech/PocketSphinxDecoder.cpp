/*
 * Guards one decoder with a binary semaphore that each claim hands back when it ends, and records
 * the cepstral mean at construction so it can be restored between decodes.
 */
#include "Platform/Speech/PocketSphinxDecoder.h"

#include <utility>

#include <cmn.h>

PocketSphinxDecoder::Claim::Claim(std::binary_semaphore& semaphore)
    : m_semaphore(&semaphore)
{
}

PocketSphinxDecoder::Claim::~Claim()
{
    release();
}

PocketSphinxDecoder::Claim::Claim(Claim&& other) noexcept
    : m_semaphore(std::exchange(other.m_semaphore, nullptr))
{
}

void PocketSphinxDecoder::Claim::release()
{
    // Nulling the pointer makes a second release, or the destructor after one, do nothing; the
    // semaphore's count must not pass 1.
    if (m_semaphore)
        std::exchange(m_semaphore, nullptr)->release();
}

PocketSphinxDecoder::PocketSphinxDecoder(ps_decoder_t* decoder)
    : m_ps(decoder)
    , m_frameRate(cmd_ln_int32_r(ps_get_config(decoder), "-frate"))
{
    cmn_t* cmn = ps_get_feat(m_ps)->cmn_struct;
    // cmn_live_get fills veclen values, so the vector needs that size first.
    m_initialCepstralMean.resize(static_cast<size_t>(cmn->veclen));
    cmn_live_get(cmn, m_initialCepstralMean.data());
}

PocketSphinxDecoder::~PocketSphinxDecoder()
{
    ps_free(m_ps);
}

PocketSphinxDecoder::Claim PocketSphinxDecoder::claim()
{
    // A Claim only releases, so the acquire has to come before it is made.
    m_claim.acquire();
    return Claim(m_claim);
}

std::optional<PocketSphinxDecoder::Claim> PocketSphinxDecoder::tryClaim()
{
    if (!m_claim.try_acquire())
        return std::nullopt;
    return Claim(m_claim);
}

void PocketSphinxDecoder::resetCepstralMean()
{
    cmn_live_set(ps_get_feat(m_ps)->cmn_struct, m_initialCepstralMean.data());
}
