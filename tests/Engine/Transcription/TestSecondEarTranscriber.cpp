/*
 * Checks SecondEarTranscriber, which listens again to words the first recognizer was unsure of and
 * swaps in better ones. The first tests call its static parts directly: the switch, the merge and
 * the replacement of a single token. The later ones drive whole objects with a fake engine, first
 * warming up the model and then calling rescue(), which must hand back the existing text whenever
 * a pass cannot help. They also follow two files in a temporary folder: a marker that exists while
 * a pass runs, and a strike count kept per build, by which a crash in one session can switch the
 * feature off in the next.
 */
#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/Gate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

using Whisper = SecondEarTranscriber::WhisperWord;

// Only "pairs" is meant to be shaky, at 0.3. It spans 0.7 to 1.0 s and shares its edges with its
// neighbours, which the overlap rows of merge_data() rely on.
std::vector<ConfidenceWord> parakeetWords()
{
    return {{QStringLiteral("meet"), 0.9f, 0.4, 0.7}, {QStringLiteral("pairs"), 0.3f, 0.7, 1.0},
        {QStringLiteral("today"), 0.6f, 1.0, 1.4}};
}

} // namespace

class TestSecondEarTranscriber : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so none of them sees
    // another's files, defaults or settings.
    void init()
    {
        // The previous test's tasks end before what they use is replaced.
        m_tasks = std::make_unique<TaskScope>();
        // A new folder also means no strike count or marker left by an earlier test.
        m_folder = std::make_unique<QTemporaryDir>();
        m_defaults = std::make_unique<UserDefaults>(m_folder->path() + QStringLiteral("/defaults.json"));
        m_engine = std::make_unique<FakeSpeechEngine>();
        m_settings = RuntimeSettings();
    }

    void theSwitch_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("expected");

        // -1: no variable or no default.
        QTest::newRow("nothing at all is off") << QString() << -1 << false;
        // The variable is tried first and the stored default only after it. A word that means
        // neither yes nor no, such as "maybe" below, counts as no variable.
        QTest::newRow("YES in any case wins over an off default") << "YES" << 0 << true;
        QTest::newRow("0 wins over an on default") << "0" << 1 << false;
        QTest::newRow("another word leaves it to the default") << "maybe" << 1 << true;
        QTest::newRow("the default alone") << QString() << 1 << true;
    }

    void theSwitch()
    {
        QFETCH(QString, variable);
        QFETCH(int, stored);
        QFETCH(bool, expected);
        // A null string stands for an unset variable and leaves the setting as init() reset it.
        if (!variable.isNull())
            m_settings.secondEar = variable;
        if (stored >= 0)
            m_defaults->setBoolean(TranscriptionSettingsKeys::secondEarEnabled, stored == 1);
        QCOMPARE(SecondEarTranscriber::isEnabled(*m_defaults, m_settings.secondEar), expected);
    }

    void merge_data()
    {
        // "raw" is the text the word list was made from, "current" the text as it stands now. They
        // differ when a later step has already changed the words.
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("current");
        QTest::addColumn<std::vector<Whisper>>("heard");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");

        // Text, start, end and probability. The leading space is not part of the word: it must
        // neither reach the merged text nor count in the logged 5 characters.
        const Whisper paris {QStringLiteral(" Paris"), 0.7f, 1.0f, 0.9f};
        // "pairs" and " Paris" both span 0.7 to 1.0 s, and 0.9 is enough to replace. The double
        // space becomes a single one because the text is split into tokens and joined again. The
        // log shows lengths and percentages, not the words.
        QTest::newRow("one overlapping word replaces the shaky one")
            << "meet  pairs today"
            << "meet  pairs today" << std::vector<Whisper> {paris} << true << "meet Paris today"
            << "mirvane: 🪶 second-ear (5 chars) (30%) → (5 chars) (90%)";
        // The token at index 1 is no longer the one that was heard as shaky, so replacing it could
        // undo the change. The finding is only logged.
        QTest::newRow("a booster change turns it into a suggestion")
            << "meet pairs today"
            << "meet Mirvane today" << std::vector<Whisper> {paris} << true << "meet Mirvane today"
            << "mirvane: 🪶 second-ear suggest (5 chars) (30%) → (5 chars) (90%) [text already modified]";
        QTest::newRow("logging only") << "meet pairs today"
                                      << "meet pairs today" << std::vector<Whisper> {paris} << false
                                      << "meet pairs today"
                                      << "[logging only]";
        // The two pieces cover 0.7 to 0.85 and 0.85 to 1.0 s, both inside "pairs". Only a single
        // overlapping word may replace, so the pieces are neither joined nor picked from.
        QTest::newRow("two overlapping words change nothing")
            << "meet pairs today"
            << "meet pairs today"
            << std::vector<Whisper> {{QStringLiteral(" pa"), 0.7f, 0.85f, 0.9f},
                   {QStringLiteral("ris"), 0.85f, 1.0f, 0.9f}}
            << true << "meet pairs today" << QString();
        // This word starts at 1.0 s, exactly where "pairs" ends. A shared edge is not an overlap;
        // otherwise each neighbour would count as one too.
        QTest::newRow("touching the end is no overlap")
            << "meet pairs today"
            << "meet pairs today" << std::vector<Whisper> {{QStringLiteral("Paris"), 1.0f, 1.2f, 0.9f}} << true
            << "meet pairs today" << QString();
        // Compared without case and outer punctuation, " Pairs," is the word already there, so
        // nothing is changed or logged.
        QTest::newRow("same word in another case or punctuation")
            << "meet pairs today"
            << "meet pairs today" << std::vector<Whisper> {{QStringLiteral(" Pairs,"), 0.7f, 1.0f, 0.9f}} << true
            << "meet pairs today" << QString();
        QTest::newRow("whisper unsure keeps the word")
            << "meet pairs today"
            << "meet pairs today" << std::vector<Whisper> {{QStringLiteral("Paris"), 0.7f, 1.0f, 0.5f}} << true
            << "meet pairs today"
            << "mirvane: 🪶 second-ear keep (5 chars) (30%) — whisper unsure (5 chars) (50%)";
        // The limit is inclusive: 0.55 replaces, while the 0.5 of the row above keeps the word.
        QTest::newRow("a probability of exactly 0.55 may replace")
            << "meet pairs today"
            << "meet pairs today" << std::vector<Whisper> {{QStringLiteral("Paris"), 0.7f, 1.0f, 0.55f}} << true
            << "meet Paris today"
            << "mirvane: 🪶 second-ear (5 chars) (30%) → (5 chars) (55%)";
        // Four tokens stand against three timed words, so index 1 can no longer be trusted to mean
        // the same word in both. The text is left alone, as if it had been modified.
        QTest::newRow("token and word counts differ")
            << "meet pairs to day"
            << "meet pairs to day" << std::vector<Whisper> {paris} << true << "meet pairs to day"
            << "[text already modified]";
    }

    void merge()
    {
        QFETCH(QString, raw);
        QFETCH(QString, current);
        QFETCH(std::vector<Whisper>, heard);
        QFETCH(bool, apply);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        LogCapture log;
        // Only "pairs" is shaky: "today" at 0.6 is not below the trigger.
        QCOMPARE(SecondEarTranscriber::merge(raw, current, parakeetWords(), {1}, heard, apply), expected);
        // An empty expectation means that no second-ear line may appear at all. Otherwise a part
        // of a line is enough, as with "[logging only]".
        if (logged.isEmpty())
            QVERIFY(log.lines().filter(QStringLiteral("🪶")).isEmpty());
        else
            QVERIFY2(log.contains(logged), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }

    void replaceCore_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expected");

        // Only the core of the token is swapped: "(" and ")," stay around it.
        QTest::newRow("brackets and comma stay") << "(pairs),"
                                                 << "Paris"
                                                 << "(Paris),";
        // A capital is carried over to the replacement but never taken away: "pairs" with "Paris."
        // below keeps its capital P.
        QTest::newRow("a capital carries over") << "Pairs"
                                                << "paris"
                                                << "Paris";
        // There is no core to swap, so nothing of the old token is kept.
        QTest::newRow("punctuation only is replaced whole") << "--"
                                                            << "Paris"
                                                            << "Paris";
        QTest::newRow("the replacement's own punctuation stays") << "pairs"
                                                                 << "Paris."
                                                                 << "Paris.";
    }

    void replaceCore()
    {
        QFETCH(QString, token);
        QFETCH(QString, replacement);
        QFETCH(QString, expected);
        QCOMPARE(SecondEarTranscriber::replaceCore(token, replacement), expected);
    }

    void crashBreaker_data()
    {
        // The stored form is the build, one space and the count, so "412 1" is one strike against
        // build 412.
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("leftoverMarker");
        QTest::addColumn<QString>("build");
        QTest::addColumn<int>("strikes");
        QTest::addColumn<QByteArray>("storedAfter");

        QTest::newRow("one strike, still on") << QByteArray("412 1") << false << "412" << 1 << QByteArray("412 1");
        // One stored strike plus one for the marker makes 2, which is the limit. The new count is
        // written back at once.
        QTest::newRow("a leftover marker is the second strike")
            << QByteArray("412 1") << true << "412" << 2 << QByteArray("412 2");
        // Strikes count only for the build that earned them. Reading alone does not rewrite the
        // file, so the old build's entry stays.
        QTest::newRow("a new build starts again") << QByteArray("412 2") << false << "413" << 0 << QByteArray("412 2");
        // The old count of 2 is not carried over: build 413 begins at 0, and the marker makes it
        // 1.
        QTest::newRow("a new build's first strike overwrites")
            << QByteArray("412 2") << true << "413" << 1 << QByteArray("413 1");
        // Parsing is strict. Content that does not match exactly counts as zero strikes and is
        // left in the file as it was.
        QTest::newRow("a line end counts as nothing")
            << QByteArray("412 1\n") << false << "412" << 0 << QByteArray("412 1\n");
        QTest::newRow("three pieces count as nothing")
            << QByteArray("412 1 2") << false << "412" << 0 << QByteArray("412 1 2");
        QTest::newRow("no file, no marker") << QByteArray() << false << "412" << 0 << QByteArray();
    }

    void crashBreaker()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, leftoverMarker);
        QFETCH(QString, build);
        QFETCH(int, strikes);
        QFETCH(QByteArray, storedAfter);
        // Created before the files are written, so the constructor cannot have seen them; the
        // marker is dealt with when strikes() is called.
        SecondEarTranscriber ear(*m_engine, *m_defaults, *m_tasks, m_folder->path(), build);
        if (!stored.isEmpty())
            QVERIFY(JsonFile::writeAtomically(ear.strikesPath(), stored));
        // The marker is empty, as its existence alone says that a pass was under way.
        if (leftoverMarker)
            QVERIFY(JsonFile::writeAtomically(ear.inflightPath(), QByteArray()));
        LogCapture log;
        QCOMPARE(ear.strikes(), strikes);
        QCOMPARE(JsonFile::readBytes(ear.strikesPath()).value_or(QByteArray()), storedAfter);
        // The marker must be gone once counted, or the next launch would count the same crash
        // again.
        QVERIFY(!QFile::exists(ear.inflightPath()));
        QCOMPARE(
            log.contains(QStringLiteral("mirvane: ⚠️ previous session died during a second-ear pass (strike %1/2).")
                             .arg(strikes)),
            leftoverMarker);
        QCOMPARE(log.contains(QStringLiteral("mirvane: ⛔️ second ear disabled for this build after %1 crashes — "
                                             "dictation continues on Parakeet alone.")
                                  .arg(strikes)),
            strikes > 1);
    }

    void aTrippedBreakerKeepsItOff()
    {
        m_settings.secondEar = QStringLiteral("on");
        SecondEarTranscriber ear(*m_engine, *m_defaults, *m_tasks, m_folder->path(), QStringLiteral("412"), m_settings);
        // Two strikes for the same build as the object's. This outweighs the setting "on": the
        // warm-up must not even start a download, and rescue() returns its text unchanged.
        QVERIFY(JsonFile::writeAtomically(ear.strikesPath(), "412 2"));
        ear.warmUpFully();
        QCOMPARE(m_engine->downloadCalls.load(), 0);
        QCOMPARE(
            ear.rescue(QStringLiteral("meet pairs today"), QStringLiteral("meet pairs today"), parakeetWords(), {}),
            QStringLiteral("meet pairs today"));
    }

    void aPassReplacesAShakyWord()
    {
        m_settings.secondEar = QStringLiteral("on");
        // Text, id, start, end and confidence. " Paris" falls on the 0.7 to 1.0 s of the shaky
        // "pairs" and passes the 0.55 limit with 0.9.
        m_engine->recognizer->result.tokenTimings = {{QStringLiteral(" meet"), 1, 0.4, 0.7, 0.9f},
            {QStringLiteral(" Paris"), 2, 0.7, 1.0, 0.9f}, {QStringLiteral(" today"), 3, 1.0, 1.4, 0.9f}};
        SecondEarTranscriber ear(*m_engine, *m_defaults, *m_tasks, m_folder->path(),
            SecondEarTranscriber::defaultBuildVersion(), m_settings);
        LogCapture log;
        // Returns only when the model is ready. Without it, rescue() would find no model and
        // return the old text.
        ear.warmUpFully();
        QVERIFY(log.contains(QStringLiteral("mirvane: second-ear model ready.")));
        const AudioSamples samples(24000, 0.0f);
        QCOMPARE(ear.rescue(
                     QStringLiteral("meet pairs today"), QStringLiteral("meet pairs today"), parakeetWords(), samples),
            QStringLiteral("meet Paris today"));
        QVERIFY(log.lines()
                    .filter(QRegularExpression(
                        QStringLiteral("^mirvane: ⏱ second-ear whisper pass \\d+ms over 24000 samples$")))
                    .size()
            == 1);
        // A finished pass must clear its marker, or the next session would take it for a crash.
        QVERIFY(!QFile::exists(ear.inflightPath()));
    }

    void shakyWordsWhileTheModelLoadsKeepTheText()
    {
        m_settings.secondEar = QStringLiteral("1");
        Gate download;
        m_engine->downloadGate = &download;
        SecondEarTranscriber ear(*m_engine, *m_defaults, *m_tasks, m_folder->path(),
            SecondEarTranscriber::defaultBuildVersion(), m_settings);
        const QString text = QStringLiteral("meet pairs today");
        // The download is held at the gate and opened only further down, so a rescue() that waited
        // for the model would hang here.
        QCOMPARE(ear.rescue(text, text, parakeetWords(), {}), text);
        QCOMPARE(ear.rescue(text, text, parakeetWords(), {}), text);
        download.open();
        ear.warmUpFully();
        // Two rescues and a warm-up all needed the model, yet they shared a single download.
        QCOMPARE(m_engine->downloadCalls.load(), 1);
    }

    void anOrderlyQuitDuringAPassIsNoCrash()
    {
        m_settings.secondEar = QStringLiteral("on");
        Gate entered;
        Gate release;
        const QString text = QStringLiteral("meet pairs today");
        {
            SecondEarTranscriber ear(
                *m_engine, *m_defaults, *m_tasks, m_folder->path(), QStringLiteral("412"), m_settings);
            ear.warmUpFully();
            // Holds the pass in the middle of decoding: "entered" tells the test that it got
            // there, "release" keeps it there until the test lets go.
            m_engine->recognizer->onDecode = [&] {
                entered.open();
                release.pass();
            };
            // Declared after the transcriber, so it is destroyed first and the pass cannot outlive
            // the object it uses.
            TaskScope tasks;
            Task<QString> pass = Task<QString>::start(
                tasks, [&] { return ear.rescue(text, text, parakeetWords(), AudioSamples(8000)); });
            entered.pass();
            QVERIFY(QFile::exists(ear.inflightPath()));
            // The application's event loop ends.
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            QCoreApplication::exec();
            // The decoder is still held, so the marker was removed by the end of the event loop
            // and not by the end of the pass. A quit at this point would otherwise look like a
            // crash.
            QVERIFY(!QFile::exists(ear.inflightPath()));
            release.open();
            pass.wait();
        }
        LogCapture log;
        // Same folder and same build, as after a restart, so a leftover marker would give one
        // strike here.
        SecondEarTranscriber nextLaunch(
            *m_engine, *m_defaults, *m_tasks, m_folder->path(), QStringLiteral("412"), m_settings);
        QCOMPARE(nextLaunch.strikes(), 0);
        QVERIFY(!log.contains(QStringLiteral("previous session died")));
    }

    void aSlowPassTimesOut()
    {
        m_settings.secondEarTimeout = QStringLiteral("0.05");
        m_settings.secondEar = QStringLiteral("on");
        SecondEarTranscriber ear(*m_engine, *m_defaults, *m_tasks, m_folder->path(),
            SecondEarTranscriber::defaultBuildVersion(), m_settings);
        ear.warmUpFully();
        // The decoder now ends only when cancelled, so the 0.05 s timeout has to stop it. The log
        // shows that limit as "0s".
        m_engine->recognizer->holdUntilCancelled = true;
        LogCapture log;
        const QString text = QStringLiteral("meet pairs today");
        QCOMPARE(ear.rescue(text, text, parakeetWords(), AudioSamples(8000)), text);
        const QStringList lines = log.lines();
        const qsizetype timedOut
            = lines.indexOf(QStringLiteral("mirvane: ⏱ second-ear timed out after 0s — using existing text."));
        const qsizetype failed = lines.indexOf(
            QStringLiteral("mirvane: ✗ second-ear (whisper) failed (cancelled) — using existing text."));
        // Both lines must be there, the timeout first and then the cancellation it caused.
        // indexOf() gives -1 for a missing line, so the two comparisons cover presence and order.
        QVERIFY2(timedOut >= 0 && failed > timedOut, qPrintable(lines.join(QLatin1Char('\n'))));
        // A timeout is not a crash, so it must leave no marker behind either.
        QVERIFY(!QFile::exists(ear.inflightPath()));
    }

private:
    // First, so that it is destroyed last: the defaults, the strike count and the marker all lie
    // in this folder.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<FakeSpeechEngine> m_engine;
    RuntimeSettings m_settings;
    // NOTE: last, so that its tasks end before anything they use.
    std::unique_ptr<TaskScope> m_tasks;
};

// Creates a QCoreApplication without a GUI, which the orderly quit test needs for its event loop.
QTEST_GUILESS_MAIN(TestSecondEarTranscriber)
#include "TestSecondEarTranscriber.moc"
