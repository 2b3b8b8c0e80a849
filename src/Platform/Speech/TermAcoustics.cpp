/*
 * Supplies the default spotting of arriving audio: a feed only stores its samples, and the finish
 * runs `spot` once over all of them, so that its times count from the first sample fed.
 */
#include "Platform/Speech/TermAcoustics.h"

namespace {

class KeptSamplesSpotting final : public KeyphraseSpotting
{
public:
    KeptSamplesSpotting(TermAcoustics& acoustics, QStringList terms, float minimumScore)
        : m_acoustics(acoustics)
        , m_terms(std::move(terms))
        , m_minimumScore(minimumScore)
    {
    }

    void feed(std::span<const float> samples) override
    {
        m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    }

    std::vector<KeyphraseSpot> finish() override { return m_acoustics.spot(m_samples, m_terms, m_minimumScore); }

private:
    // Held by reference: the engine has to outlive the spotting.
    TermAcoustics& m_acoustics;
    QStringList m_terms;
    float m_minimumScore;
    std::vector<float> m_samples;
};

} // namespace

std::unique_ptr<KeyphraseSpotting> TermAcoustics::startSpotting(const QStringList& terms, float minimumScore)
{
    return std::make_unique<KeptSamplesSpotting>(*this, terms, minimumScore);
}
