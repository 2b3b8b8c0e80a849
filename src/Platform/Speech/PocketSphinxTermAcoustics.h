#pragma once

#include "Platform/Speech/TermAcoustics.h"

#include <memory>
#include <mutex>
#include <vector>

// Spotting and alignment over CMU PocketSphinx: a decoder without a language model whose
// searches are set per call (a keyphrase search for spotting, a one-path JSGF grammar for each
// alignment) over the same acoustic model and dictionary as the recognizer. Spotting normalizes
// the audio's features as it arrives; an alignment normalizes them over its slice, so it scores
// the same on any decoder of the model. An alignment asked for while a spotting or another
// alignment holds the decoder runs on a second one, with the same added terms.
class PocketSphinxTermAcoustics final : public TermAcoustics
{
public:
    // Path scores are natural logs per frame times this: one unit is then about what one
    // confidently heard word is worth against a misheard one (tests/fixtures/booster-calibration.tsv).
    static constexpr float kCalibrationScale = 10.0f;

    // `modelFolder` is a folder of the engine's model cache. Throws SpeechEngineError when it
    // holds no usable model.
    static std::shared_ptr<PocketSphinxTermAcoustics> load(const QString& modelFolder);
    ~PocketSphinxTermAcoustics() override;
    PocketSphinxTermAcoustics(const PocketSphinxTermAcoustics&) = delete;
    PocketSphinxTermAcoustics& operator=(const PocketSphinxTermAcoustics&) = delete;

    int tokenVocabularySize() const override;
    std::vector<int> encode(const QString& text, bool withWordBoundaries) const override;
    void addTerm(const QString& text, const QStringList& aliases) override;
    std::vector<KeyphraseSpot> spot(
        std::span<const float> samples, const QStringList& terms, float minimumScore) override;
    std::unique_ptr<KeyphraseSpotting> startSpotting(const QStringList& terms, float minimumScore) override;
    std::optional<float> alignmentScore(
        std::span<const float> samples, double start, double end, const QString& words) override;
    std::optional<AlignmentKey> alignmentKey(
        size_t sampleCount, double start, double end, const QString& words) const override;

private:
    struct Decoder;
    class Spotting;
    // A pronunciation given to the dictionary.
    struct AddedWord
    {
        QByteArray key;
        QByteArray phones;
    };

    PocketSphinxTermAcoustics(QString modelFolder, std::unique_ptr<Decoder> decoder);
    static std::unique_ptr<Decoder> loadDecoder(const QString& modelFolder);
    static void addTerm(
        Decoder& decoder, const QString& text, const QStringList& aliases, std::vector<AddedWord>& added);
    // The second decoder, loaded with the first spotting.
    Decoder& aligner();

    const QString m_modelFolder;
    std::unique_ptr<Decoder> m_decoder;
    // The second decoder and every word the first's dictionary was given, in order, to give it
    // the same.
    std::mutex m_alignerMutex;
    std::unique_ptr<Decoder> m_aligner;
    std::vector<AddedWord> m_addedWords;
};
