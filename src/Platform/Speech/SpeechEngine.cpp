/*
 * Provides the default behaviour of the speech interfaces. A recognizer that cannot decode
 * piecewise gets a stream that gathers the samples and makes one decode call at the finish.
 */
#include "Platform/Speech/SpeechEngine.h"

#include "Platform/Foundation/Paths.h"

namespace {

// Keeps a reference to the recognizer, which must therefore outlive the stream. Memory grows with
// the audio: at 16 kHz, a minute of floats takes 3.84 MB.
class KeptSamplesStream final : public RecognitionStream
{
public:
    KeptSamplesStream(SpeechRecognizer& recognizer, QString language)
        : m_recognizer(recognizer)
        , m_language(std::move(language))
    {
    }

    void feed(std::span<const float> samples) override
    {
        m_samples.insert(m_samples.end(), samples.begin(), samples.end());
    }

    Recognition finish() override { return m_recognizer.decode(m_samples, m_language); }

private:
    SpeechRecognizer& m_recognizer;
    QString m_language;
    std::vector<float> m_samples;
};

} // namespace

std::vector<TokenTiming> RecognitionStream::heardWithTentative()
{
    // The settled words are copied before the tentative ones are asked for, because that call is
    // not const and may change what the span refers to.
    const std::span<const TokenTiming> settled = heardSoFar();
    std::vector<TokenTiming> words(settled.begin(), settled.end());
    const std::vector<TokenTiming> tentative = heardTentatively();
    words.insert(words.end(), tentative.begin(), tentative.end());
    return words;
}

std::unique_ptr<RecognitionStream> SpeechRecognizer::startStream(const QString& language)
{
    return std::make_unique<KeptSamplesStream>(*this, language);
}

QString toString(ComputeUnits units)
{
    switch (units) {
    case ComputeUnits::cpuOnly:
        return QStringLiteral("cpuOnly");
    case ComputeUnits::cpuAndGpu:
        return QStringLiteral("cpuAndGPU");
    case ComputeUnits::cpuAndNeuralEngine:
        return QStringLiteral("cpuAndNeuralEngine");
    case ComputeUnits::all:
        return QStringLiteral("all");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString SpeechEngine::cacheRoot()
{
    return Paths::applicationSupport() + QStringLiteral("/speech-engine/Models");
}

QStringList SpeechEngine::installedModels(const QString&) const
{
    return {};
}
