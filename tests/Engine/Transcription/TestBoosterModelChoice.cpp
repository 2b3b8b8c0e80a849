/*
 * Covers the choice between the Parakeet CTC network and PocketSphinx for custom words, and one
 * full boosting pass. The engine's cache is redirected into a temporary folder before any test,
 * and init() empties the CTC folder, so each row decides what is installed. The loader's choice
 * shows in its log line and in whether it returns a spotter or an aligner.
 */
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Speech/PocketSphinxEngine.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Worked out on each call, so it follows XDG_DATA_HOME once initTestCase() has set it.
QString ctcFolder()
{
    return SpeechEngine::cacheRoot() + QStringLiteral("/parakeet-tdt_ctc-110m");
}

} // namespace

// Which acoustic model the booster loads from the engine's cache: the Parakeet CTC network where
// its folder holds a usable archive, PocketSphinx otherwise.
class TestBoosterModelChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A cache of the test's own, whoever runs it.
    void initTestCase() { qputenv("XDG_DATA_HOME", m_data.path().toUtf8()); }
    // Without this, a model copied in by one row would still be there for the next, and "no CTC
    // model" would depend on the order of the rows.
    void init() { QDir(ctcFolder()).removeRecursively(); }

    // An empty archive installs nothing, "-" installs a file that is no archive, and anything else
    // names a fixture to copy. Both unusable models must be reported as needing repair, not as
    // missing.
    void theModelInTheCache_data()
    {
        QTest::addColumn<QString>("archive");
        QTest::addColumn<bool>("ctc");
        QTest::addColumn<QString>("logged");
        QTest::newRow("the CTC model") << "parakeet/parakeet-tdt_ctc-small/parakeet-tdt_ctc-small.nemo" << true
                                       << "mirvane: custom words: the Parakeet CTC model ";
        QTest::newRow("no CTC model") << QString() << false << "mirvane: custom words: no Parakeet CTC model in ";
        QTest::newRow("a damaged CTC model") << "-" << false
                                             << "mirvane: ⚠️ custom words: the Parakeet CTC model needs repair, "
                                                "PocketSphinx aligns them instead: ";
        // The primary recognizer's model has no CTC head to spot with.
        QTest::newRow("a model without a CTC head")
            << "parakeet/parakeet-tdt-small/parakeet-tdt-small.nemo" << false
            << "mirvane: ⚠️ custom words: the Parakeet CTC model needs repair, PocketSphinx aligns them instead: ";
    }

    void theModelInTheCache()
    {
        QFETCH(QString, archive);
        QFETCH(bool, ctc);
        QFETCH(QString, logged);
        if (!archive.isEmpty()) {
            QVERIFY(QDir().mkpath(ctcFolder()));
            // The small fixture is installed under the name of the larger model.
            const QString installed = ctcFolder() + QStringLiteral("/parakeet-tdt_ctc-110m.nemo");
            if (archive == QStringLiteral("-")) {
                // The block ends before the loader runs, which closes the file and puts its
                // content on disk.
                QFile damaged(installed);
                QVERIFY(damaged.open(QIODevice::WriteOnly));
                damaged.write("not a tar archive");
            } else {
                QVERIFY(QFile::copy(TestFixtures::path(archive), installed));
            }
        }
        PocketSphinxEngine engine;
        LogCapture log;
        // engineLoader() only returns a function; the second pair of parentheses does the loading,
        // so the log capture has to exist by then.
        const BoosterAcoustics loaded = VocabularyBooster::engineLoader(engine)();
        QVERIFY(log.contains(logged));
        // Exactly one of the two is set: the network spots words itself, and otherwise
        // PocketSphinx aligns them.
        QCOMPARE(bool(loaded.spotter), ctc);
        QCOMPARE(bool(loaded.aligner), !ctc);
        // A tokenizer is needed in every case, also when there is no CTC model to take one from.
        QVERIFY(!loaded.tokenizer->encode(QStringLiteral("the quick fox"), true).empty());
    }

    // A whole pass over a recording on the real network: its log-probabilities fit its tokenizer.
    void aPassOnTheCtcModel()
    {
        QVERIFY(QDir().mkpath(ctcFolder()));
        QVERIFY(QFile::copy(
            TestFixtures::path(QStringLiteral("parakeet/parakeet-tdt_ctc-small/parakeet-tdt_ctc-small.nemo")),
            ctcFolder() + QStringLiteral("/parakeet-tdt_ctc-small.nemo")));
        QTemporaryDir folder;
        UserDefaults defaults(folder.path() + QStringLiteral("/defaults.json"));
        defaults.setInteger(QStringLiteral("mirvane.customWords.seedVersion"), 1);
        CustomVocabularyStore store(defaults);
        store.add(CustomWord::make(QStringLiteral("Mirvane")));
        TaskScope tasks;
        PocketSphinxEngine engine;
        VocabularyBooster booster(store, tasks, VocabularyBooster::engineLoader(engine));
        // Loads the acoustics before the pass, so boost() does not run while they are still
        // missing.
        booster.warmUpFully();
        // The recording is placed after 6400 zero samples, and the token times below count from
        // the start of this longer buffer.
        std::vector<float> samples(6400, 0.0f);
        const std::vector<float> recording
            = SpeechRecordings::readSamples(TestFixtures::path(QStringLiteral("speech/mirvane-is-ready.wav")));
        samples.insert(samples.end(), recording.begin(), recording.end());
        // One token for each word of the text, with times that follow on from one another; the
        // leading space marks the start of a word.
        const std::vector<TokenTiming> tokens {{QStringLiteral(" mirvane"), 1, 0.5, 0.9, 0.3f},
            {QStringLiteral(" is"), 2, 0.9, 1.0, 0.9f}, {QStringLiteral(" ready"), 3, 1.0, 1.4, 0.9f}};
        LogCapture log;
        const QString boosted = booster.boost(
            QStringLiteral("mirvane is ready"), tokens, samples, ParakeetTranscriber::confidenceWords(tokens));
        // The wording is left open, as it depends on the network's scores. What counts is that
        // text comes back and that no step logged a failure; the captured lines are printed if one
        // did.
        QVERIFY(!boosted.isEmpty());
        QVERIFY2(!log.contains(QStringLiteral("failed")), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }

private:
    // Lives as long as the test object, so the redirected cache stays valid for all tests and is
    // deleted at the end.
    QTemporaryDir m_data;
};

QTEST_GUILESS_MAIN(TestBoosterModelChoice)
#include "TestBoosterModelChoice.moc"
