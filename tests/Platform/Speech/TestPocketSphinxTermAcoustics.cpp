/*
 * Checks custom-word scoring on recorded speech: encoding of added terms, alignment scores,
 * keyphrase spotting, alignment keys, and score differences against a calibration table. The slots
 * share one acoustics object, loaded once by initTestCase, and also the terms they add to it.
 * Recordings go through padded, so a time given to alignmentScore or compared with a spot counts
 * from the added silence: 1.0 s there is 0.6 s into the recording. The test that aligns while a
 * spotting is running loads acoustics for itself.
 */
#include "Platform/Speech/LetterToSound.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "Platform/Speech/PocketSphinxTermAcoustics.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QFile>
#include <QTest>

namespace {

// The slash at the end is needed, as recordingPath appends the bare name to it.
const QString kLibrivox = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox/");

// The recording behind the transcriber's 0.4 s of silence, as the booster gets it.
std::vector<float> padded(const QString& path)
{
    // 6400 samples at 16 kHz are the 0.4 s.
    std::vector<float> samples(6400, 0.0f);
    const std::vector<float> recording = SpeechRecordings::readSamples(path);
    samples.insert(samples.end(), recording.begin(), recording.end());
    return samples;
}

// A name beginning with "speech/" is looked up among the fixtures, any other in the pocketsphinx
// test data. The extension is added here, so names come without it.
QString recordingPath(const QString& name)
{
    return name.startsWith(QLatin1String("speech/")) ? TestFixtures::path(name + QStringLiteral(".wav"))
                                                     : kLibrivox + name + QStringLiteral(".wav");
}

} // namespace

// The engine's custom-word side on real audio.
class TestPocketSphinxTermAcoustics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The engine only serves to get the model and is gone when this slot ends, while the
        // acoustics live on for the other slots.
        PocketSphinxEngine engine;
        m_acoustics = PocketSphinxTermAcoustics::load(engine.downloadModel(QStringLiteral("parakeet-ctc-110m")));
    }

    void wordsMissingFromTheDictionary()
    {
        // Seven letters give five phones: "ir" becomes the single ER and the final "e" has none.
        QCOMPARE(LetterToSound::phones(QStringLiteral("Mirvane")), QStringList({"M", "ER", "V", "EY", "N"}));
        // Has to run before addTerm: a word with no pronunciation encodes to nothing, and the same
        // call after adding it shows that the term made the difference.
        QVERIFY(m_acoustics->encode(QStringLiteral("Zorbly"), false).empty());
        m_acoustics->addTerm(QStringLiteral("Zorbly"), {});
        QVERIFY(!m_acoustics->encode(QStringLiteral("Zorbly"), false).empty());
        // An alias made of known words gives the pronunciation.
        m_acoustics->addTerm(QStringLiteral("Kwikrun"), {QStringLiteral("quick run")});
        QCOMPARE(m_acoustics->encode(QStringLiteral("Kwikrun"), false),
            m_acoustics->encode(QStringLiteral("quick run"), false));
        // Passing true adds two tokens to the plain encoding, and the first token is then the last
        // index of the token vocabulary.
        const std::vector<int> bounded = m_acoustics->encode(QStringLiteral("quick run"), true);
        QCOMPARE(bounded.size(), m_acoustics->encode(QStringLiteral("quick run"), false).size() + 2);
        QCOMPARE(bounded.front(), m_acoustics->tokenVocabularySize() - 1);
    }

    void alignmentNeedsEveryWord()
    {
        const std::vector<float> samples
            = padded(recordingPath(QStringLiteral("sense_and_sensibility_01_austen_64kb-0870")));
        QVERIFY(m_acoustics->alignmentScore(samples, 1.0, 1.4, QStringLiteral("john")));
        // One word without a pronunciation leaves the whole alignment without a score, rather than
        // with a poor one.
        QVERIFY(!m_acoustics->alignmentScore(samples, 1.0, 1.4, QStringLiteral("qqzzxx")));
        // Far too little audio for the words.
        QVERIFY(!m_acoustics->alignmentScore(samples, 1.0, 1.05, QStringLiteral("consider how much there might be")));
    }

    void spottingFindsASpokenWord()
    {
        const std::vector<float> samples
            = padded(recordingPath(QStringLiteral("sense_and_sensibility_01_austen_64kb-0870")));
        const std::vector<KeyphraseSpot> spots = m_acoustics->spot(samples, {QStringLiteral("consider")}, -20);
        // Spoken from 3.3 s to 3.8 s of the padded audio.
        QVERIFY(std::any_of(spots.begin(), spots.end(), [](const KeyphraseSpot& spot) {
            // Overlap is enough, since a spot's edges need not match the spoken ones: 3.7 to 4.0 s
            // would pass, 3.9 to 4.2 s would not.
            return spot.term == QLatin1String("consider") && spot.start < 3.8 && spot.end > 3.3;
        }));
    }

    void spottingFedInPiecesFindsWhatTheWholeDoes_data()
    {
        // Sizes are in samples at 16 kHz, so 160 is 10 ms. 12345 is 77 such blocks and 25 samples
        // over, so its edges drift against theirs.
        QTest::addColumn<int>("blockSamples");
        QTest::newRow("10 ms blocks") << 160;
        QTest::newRow("half-second blocks") << 8000;
        QTest::newRow("uneven blocks") << 12345;
    }

    void spottingFedInPiecesFindsWhatTheWholeDoes()
    {
        QFETCH(int, blockSamples);
        const std::vector<float> samples
            = padded(recordingPath(QStringLiteral("sense_and_sensibility_01_austen_64kb-0870")));
        const QStringList terms {QStringLiteral("consider"), QStringLiteral("leisure"), QStringLiteral("john")};
        const std::vector<KeyphraseSpot> whole = m_acoustics->spot(samples, terms, -20);
        // Without a spot in the reference, the comparison below could pass with both sides empty.
        QVERIFY(!whole.empty());
        {
            // Dropped half-way: the engine is free again, and the next spotting starts afresh.
            std::unique_ptr<KeyphraseSpotting> dropped = m_acoustics->startSpotting(terms, -20);
            dropped->feed(std::span(samples).first(samples.size() / 2));
            // A second spotting meanwhile is refused at once, not kept waiting for the engine.
            QVERIFY(!m_acoustics->startSpotting(terms, -20));
        }
        // Only works because the dropped spotting went out of scope above: while one is held,
        // startSpotting returns null.
        std::unique_ptr<KeyphraseSpotting> spotting = m_acoustics->startSpotting(terms, -20);
        // The last block is cut to what is left, as subspan must not reach past the end of the
        // samples.
        for (size_t offset = 0; offset < samples.size(); offset += size_t(blockSamples))
            spotting->feed(std::span(samples).subspan(offset, std::min(size_t(blockSamples), samples.size() - offset)));
        QCOMPARE(spotting->finish(), whole);
        // Alignment must still give a score after a finished spotting, which is in scope until the
        // slot ends.
        QVERIFY(m_acoustics->alignmentScore(samples, 1.0, 1.4, QStringLiteral("john")));
    }

    void alignmentKeys_data()
    {
        // Each row gives two requests, and whether their keys must be equal.
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("words");
        QTest::addColumn<double>("otherStart");
        QTest::addColumn<double>("otherEnd");
        QTest::addColumn<QString>("otherWords");
        QTest::addColumn<bool>("same");
        // Of 2 s of audio.
        QTest::newRow("case and punctuation") << 1.0 << 1.4 << "Is ready." << 1.0 << 1.4 << "is ready" << true;
        // An end past the audio is brought back to it: 5.0 s becomes 2.0 s, so both requests cover
        // the same samples.
        QTest::newRow("past the audio's end") << 1.0 << 5.0 << "ready" << 1.0 << 2.0 << "ready" << true;
        QTest::newRow("before the audio's start") << -0.1 << 1.0 << "ready" << 0.0 << 1.0 << "ready" << true;
        // 1.4 s is sample 22400 and 1.4001 s is 22401.6, so the ends differ by a sample or more
        // and the keys must too.
        QTest::newRow("a sample further") << 1.0 << 1.4 << "ready" << 1.0 << 1.4001 << "ready" << false;
        QTest::newRow("another word") << 1.0 << 1.4 << "ready" << 1.0 << 1.4 << "reddy" << false;
        QTest::newRow("a word split") << 1.0 << 1.4 << "mirvane" << 1.0 << 1.4 << "mir vane" << false;
    }

    void alignmentKeys()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, words);
        QFETCH(double, otherStart);
        QFETCH(double, otherEnd);
        QFETCH(QString, otherWords);
        QFETCH(bool, same);
        const std::optional<AlignmentKey> key = m_acoustics->alignmentKey(32000, start, end, words);
        const std::optional<AlignmentKey> other = m_acoustics->alignmentKey(32000, otherStart, otherEnd, otherWords);
        // Both must hold a key before they are dereferenced below; a failed QVERIFY leaves the
        // slot.
        QVERIFY(key && other);
        // Compared with the expected answer, so that keys wrongly equal fail as well as keys
        // wrongly different.
        QCOMPARE(*key == *other, same);
        // Nothing to align, nothing to key.
        QVERIFY(!m_acoustics->alignmentKey(32000, end, start, words));
        // Starts half a second after the 2 s of audio end, so no samples are left, whatever the
        // row.
        QVERIFY(!m_acoustics->alignmentKey(32000, 2.5, 3.0, words));
        QVERIFY(!m_acoustics->alignmentKey(32000, start, end, QStringLiteral(" ")));
    }

    // Takes scores with no spotting open, then repeats them with one half fed or fully fed. The
    // scores must be exactly equal, and the spotting must still find what an undisturbed one
    // finds.
    void anAlignmentBesideASpottingScoresAsAlone()
    {
        PocketSphinxEngine engine;
        const auto acoustics
            = PocketSphinxTermAcoustics::load(engine.downloadModel(QStringLiteral("parakeet-ctc-110m")));
        const std::vector<float> samples
            = padded(recordingPath(QStringLiteral("sense_and_sensibility_01_austen_64kb-0870")));
        const QStringList terms {QStringLiteral("consider"), QStringLiteral("john")};
        // Added before the second decoder exists, and after.
        acoustics->addTerm(QStringLiteral("Zorbly"), {});
        // Named for its first use; it is also called below while a spotting is open.
        const auto alone = [&](const QString& words) { return acoustics->alignmentScore(samples, 1.0, 1.4, words); };
        const std::optional<float> john = alone(QStringLiteral("john"));
        const std::optional<float> zorbly = alone(QStringLiteral("Zorbly"));
        // Two missing scores would compare equal, so the references must exist before anything is
        // compared with them.
        QVERIFY(john && zorbly);
        {
            std::unique_ptr<KeyphraseSpotting> spotting = acoustics->startSpotting(terms, -20);
            spotting->feed(std::span(samples).first(samples.size() / 2));
            QCOMPARE(alone(QStringLiteral("john")), john);
            QCOMPARE(alone(QStringLiteral("Zorbly")), zorbly);
            // Dropped unfinished.
        }
        // Added once both kinds of work have run side by side, so a new term has to reach decoders
        // already in use.
        acoustics->addTerm(QStringLiteral("Quorbel"), {});
        const std::optional<float> quorbel = alone(QStringLiteral("Quorbel"));
        QVERIFY(quorbel);
        std::unique_ptr<KeyphraseSpotting> spotting = acoustics->startSpotting(terms, -20);
        spotting->feed(samples);
        QCOMPARE(alone(QStringLiteral("Quorbel")), quorbel);
        // Both decoders free again.
        const std::vector<KeyphraseSpot> spots = spotting->finish();
        // The alignment made between feed and finish must not have changed what was spotted. This
        // runs after finish, which frees the engine for spot.
        QCOMPARE(acoustics->spot(samples, terms, -20), spots);
    }

    void calibrationTable_data()
    {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("term");
        QTest::addColumn<double>("delta");
        QFile table(TestFixtures::path(QStringLiteral("booster-calibration.tsv")));
        // A table that can't be opened fails the test here instead of leaving it without rows.
        QVERIFY(table.open(QIODevice::ReadOnly));
        for (const QByteArray& line : table.readAll().split('\n')) {
            // The split leaves an empty piece after the last newline, which is skipped along with
            // the comment rows.
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            // Seven cells separated by tabs: recording, start, end, original words, term, expected
            // difference and the name of the test row.
            const QList<QByteArray> cells = line.split('\t');
            QTest::newRow(cells[6].constData())
                << QString::fromUtf8(cells[0]) << cells[1].toDouble() << cells[2].toDouble()
                << QString::fromUtf8(cells[3]) << QString::fromUtf8(cells[4]) << cells[5].toDouble();
        }
    }

    void calibrationTable()
    {
        QFETCH(QString, recording);
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, original);
        QFETCH(QString, term);
        QFETCH(double, delta);
        // Must come before scoring, or a term missing from the dictionary would have no score.
        // With no alias given, the pronunciation has to come from the term itself.
        m_acoustics->addTerm(term, {});
        const std::vector<float> samples = padded(recordingPath(recording));
        const std::optional<float> originalScore = m_acoustics->alignmentScore(samples, start, end, original);
        const std::optional<float> termScore = m_acoustics->alignmentScore(samples, start, end, term);
        QVERIFY(originalScore && termScore);
        // The table's delta is the term's score minus the original's over the same span, so the
        // order of the subtraction matters. With a delta of 1.20, a measured 1.16 passes and 1.26
        // fails.
        const double measured = *termScore - *originalScore;
        QVERIFY2(std::abs(measured - delta) < 0.05, qPrintable(QStringLiteral("measured %1").arg(measured, 0, 'f', 2)));
    }

private:
    std::shared_ptr<PocketSphinxTermAcoustics> m_acoustics;
};

QTEST_GUILESS_MAIN(TestPocketSphinxTermAcoustics)
#include "TestPocketSphinxTermAcoustics.moc"
