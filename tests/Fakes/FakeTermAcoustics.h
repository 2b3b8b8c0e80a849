/*
 * Answers vocabulary questions from tables the test fills in, without looking at any audio.
 * Requests are logged under the mutex, while spots wait at their gate outside it, so several can
 * be held there together and counted. Terms listed as unpronounceable give no tokens and cannot be
 * added.
 */
#pragma once

#include "Platform/Speech/TermAcoustics.h"
#include "support/Gate.h"

#include <QHash>

#include <atomic>
#include <mutex>

// Term acoustics that the test scripts: one token per letter, alignment scores by the words
// aligned, and spots as written. Records what it was asked and how many spots ran at once.
class FakeTermAcoustics final : public TermAcoustics
{
public:
    int tokenVocabularySize() const override { return 27; }

    std::vector<int> encode(const QString& text, bool withWordBoundaries) const override
    {
        std::lock_guard lock(mutex);
        std::vector<int> ids;
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // One such word empties the result for the whole text, not just for itself.
            if (unpronounceable.contains(word))
                return {};
            if (withWordBoundaries)
                ids.push_back(26);
            // Letters take ids 0 to 25, leaving 26 for the boundary. With boundaries "ab cd" gives
            // 26, 19, 20, 26, 21, 22; without them 19, 20, 21, 22.
            for (const QChar c : word)
                ids.push_back(c.toLower().unicode() % 26);
        }
        return ids;
    }

    void addTerm(const QString& text, const QStringList&) override
    {
        std::lock_guard lock(mutex);
        // Recorded before the check, so a refused term is listed too.
        addedTerms.append(text);
        if (unpronounceable.contains(text))
            throw SpeechEngineError(QStringLiteral("no pronunciation"));
    }

    std::vector<KeyphraseSpot> spot(std::span<const float>, const QStringList& terms, float) override
    {
        // Counted before the gate, so two spots held there at once bring the maximum to 2.
        const int running = ++spotsRunning;
        maximumSpotsRunning = std::max(maximumSpotsRunning.load(), running);
        // Signalled before waiting, so the test can learn that a spot has arrived while it is
        // still held.
        if (spotEntered)
            spotEntered->open();
        if (spotGate)
            spotGate->pass();
        std::lock_guard lock(mutex);
        spotCalls.append(terms.join(QLatin1Char('|')));
        // Taken off before the error is thrown, so a failed spot does not stay counted as running.
        --spotsRunning;
        if (!spotError.isEmpty())
            throw SpeechEngineError(spotError);
        return spots;
    }

    std::optional<float> alignmentScore(std::span<const float>, double, double, const QString& words) override
    {
        std::lock_guard lock(mutex);
        aligned.append(words);
        if (scores.contains(words))
            return scores.value(words);
        // Words without a score of their own get this one; clear it to make them fail to align.
        return defaultScore;
    }

    // Keys by the slice at 16 kHz and the words as written.
    std::optional<AlignmentKey> alignmentKey(size_t, double start, double end, const QString& words) const override
    {
        if (end <= start || words.isEmpty())
            return std::nullopt;
        // From 0.5 to 1.25 seconds gives samples 8000 to 20000; fractions of a sample are cut off.
        return AlignmentKey {size_t(start * 16000), size_t(end * 16000), words.toUtf8()};
    }

    mutable std::mutex mutex;
    QStringList unpronounceable;
    QHash<QString, float> scores;
    std::optional<float> defaultScore = -30.0f;
    std::vector<KeyphraseSpot> spots;
    QString spotError;
    Gate* spotGate = nullptr;
    Gate* spotEntered = nullptr;
    std::atomic<int> spotsRunning = 0;
    std::atomic<int> maximumSpotsRunning = 0;
    QStringList addedTerms;
    QStringList spotCalls;
    QStringList aligned;
};
