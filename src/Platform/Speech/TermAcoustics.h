#pragma once

#include "Platform/Speech/SpeechEngine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

// Where keyphrase spotting heard a term.
struct KeyphraseSpot
{
    // The term's text as it was handed to `spot`.
    QString term;
    // Seconds from the first sample handed to `spot`.
    double start = 0.0;
    double end = 0.0;

    bool operator==(const KeyphraseSpot&) const = default;
};

// What an alignment's score depends on besides the audio itself: the slice of the samples it
// aligns and the words' path through the pronunciation dictionary. Over the same samples, two
// alignments of one key score the same.
struct AlignmentKey
{
    size_t firstSample = 0;
    // One past the slice's last sample.
    size_t endSample = 0;
    QByteArray path;

    bool operator==(const AlignmentKey&) const = default;
    bool operator<(const AlignmentKey& other) const
    {
        return std::tie(firstSample, endSample, path) < std::tie(other.firstSample, other.endSample, other.path);
    }
};

// Keyphrase spotting fed as the recording arrives. Feeds and the finish come from one thread at a
// time; destroying an unfinished spotting drops it and frees the decoder.
class KeyphraseSpotting
{
public:
    virtual ~KeyphraseSpotting() = default;

    // Throws SpeechEngineError.
    virtual void feed(std::span<const float> samples) = 0;
    // Called once, after the last feed: what `spot` gives for all the samples fed. Throws
    // SpeechEngineError.
    virtual std::vector<KeyphraseSpot> finish() = 0;
    // Where the terms were heard in the samples fed so far; the finish may still move, drop or
    // add spots. None by default.
    virtual std::vector<KeyphraseSpot> spotsSoFar() const { return {}; }
};

// The custom-word side of the speech engine: the model's phones as tokens, keyphrase spotting
// of terms over a recording, and forced alignment of a slice of it against given words. The
// engine has no frame-by-frame token probabilities; a span is scored by aligning its audio once
// per candidate reading. Calls are serialized inside.
class TermAcoustics
{
public:
    virtual ~TermAcoustics() = default;

    // How many token ids there are: the model's phones, then the word-boundary token.
    virtual int tokenVocabularySize() const = 0;
    // The phone ids of the text's words, each word led by the word-boundary token when asked.
    // Empty when a word has no pronunciation (see `addTerm`).
    virtual std::vector<int> encode(const QString& text, bool withWordBoundaries) const = 0;
    // Gives every word of `text` that the dictionary lacks a pronunciation, so that it can be
    // encoded, spotted and aligned. Throws SpeechEngineError when one cannot be made.
    virtual void addTerm(const QString& text, const QStringList& aliases) = 0;
    // Where each term (already added) was heard in the samples, with a detection threshold of
    // 10^minimumScore. Throws SpeechEngineError.
    virtual std::vector<KeyphraseSpot> spot(
        std::span<const float> samples, const QStringList& terms, float minimumScore)
        = 0;
    // `spot` over audio that arrives in pieces. An open spotting holds the engine: its other calls
    // wait until it is finished or destroyed, but a second spotting does not: null while one is
    // open, since whoever would wait may be the one to let the first go. By default the samples
    // are kept and spotted at the finish.
    virtual std::unique_ptr<KeyphraseSpotting> startSpotting(const QStringList& terms, float minimumScore);
    // How well `words` fit the audio from `start` to `end` seconds (an open spotting does not hold
    // it up): the best path's score in
    // natural-log units per frame, relative to the best-scoring phone state of each frame and
    // multiplied by the calibration scale; absent when no path through all the words fits.
    virtual std::optional<float> alignmentScore(
        std::span<const float> samples, double start, double end, const QString& words)
        = 0;
    // The key of `alignmentScore` over `sampleCount` samples with these arguments; absent when it
    // scores nothing whatever the audio says (no slice, no words).
    virtual std::optional<AlignmentKey> alignmentKey(
        size_t sampleCount, double start, double end, const QString& words) const = 0;
};
