/*
 * Runs the model comparison of EvalModels against a scripted speech engine and a clock moved by
 * hand, so that error rates, timings and load failures come out as exact text. A test adds cases
 * to its folder, may set what Whisper models hear or how long decodes take, then calls run(),
 * which keeps the report in m_output and returns the exit status. The checks compare whole lines,
 * padding included, so a change of wording or column width has to be made here too.
 */
#include "Eval/EvalModels.h"
#include "EvalCaseFolder.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <map>

namespace {

const QString kParakeetModel = QStringLiteral("openai_whisper-base");

} // namespace

class TestEvalModels : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<EvalCaseFolder> m_cases;
    ManualClock m_clock;
    QString m_output;
    // What a Whisper model hears instead of the case's own answer, by model.
    std::map<QString, QString> m_whisperHears;
    // Seconds each decode of a case takes on the manual clock, in decode order.
    std::vector<double> m_decodeSeconds;

    // Scores the current cases and returns the exit status. `missing` names models that fail to
    // load, `notInstalled` models reported as not installed; the two give different cells in the
    // table. Parakeet is a contender even when `models` is empty.
    int run(const QStringList& models, const QStringList& missing = {}, const std::optional<QString>& language = {},
        const std::optional<QString>& prompt = {}, const QStringList& notInstalled = {})
    {
        m_output.clear();
        QTextStream out(&m_output);
        // Counts decodes across all models of one run, so the first entries of m_decodeSeconds go
        // to whichever model decodes first. Warm-ups return before the count and use up no entry.
        std::size_t decodes = 0;
        FakeSpeechEngine engine([&](const QString& model, std::span<const float> samples) {
            // Warm-ups are silence: no time, no text.
            if (samples.empty() || samples.back() == 0.0f)
                return Recognition {};
            // A decode without an entry takes no time, which is why reportsEveryContender()
            // expects 0.00x.
            if (decodes < m_decodeSeconds.size())
                m_clock.advance(m_decodeSeconds[decodes]);
            ++decodes;
            const auto replaced = m_whisperHears.find(model);
            if (replaced != m_whisperHears.end())
                return Recognition {replaced->second, 0.9f, std::nullopt};
            return m_cases->answer(samples);
        });
        engine.missingModels = missing;
        engine.notInstalledModels = notInstalled;
        TaskScope tasks;
        const int status = EvalModels::run(m_cases->path(), models, language, prompt,
            EvalModels::Services {out, *m_defaults, engine, tasks, m_clock, {}});
        // Called while the engine, the stream and the counter, all locals of run(), are still
        // alive.
        tasks.shutdown();
        return status;
    }

    QStringList table() const { return m_output.split(QLatin1Char('\n')).mid(6); }

private Q_SLOTS:
    void init()
    {
        // m_root lasts for the whole test object, so the names must differ between tests. The data
        // tag keeps rows apart, as in labels-medium.json, and is empty for a test without rows.
        const QString name = QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        m_defaults = std::make_unique<UserDefaults>(m_root.filePath(name + QStringLiteral(".json")));
        m_cases = std::make_unique<EvalCaseFolder>(m_root.filePath(name));
        m_whisperHears.clear();
        m_decodeSeconds.clear();
    }

    void labels_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("label");
        QTest::newRow("medium") << QStringLiteral("openai_whisper-medium") << QStringLiteral("medium");
        QTest::newRow("turbo") << QStringLiteral("openai_whisper-large-v3-v20240930") << QStringLiteral("v3-turbo");
        QTest::newRow("turbo compressed")
            << QStringLiteral("openai_whisper-large-v3-v20240930_626MB") << QStringLiteral("v3-turbo-c");
        // The size suffix matters: large-v3_947MB is v3-full, while the bare name gets -fp. With
        // the turbo model it is the suffix that adds something, the -c.
        QTest::newRow("full") << QStringLiteral("openai_whisper-large-v3_947MB") << QStringLiteral("v3-full");
        QTest::newRow("full precision") << QStringLiteral("openai_whisper-large-v3") << QStringLiteral("v3-full-fp");
        QTest::newRow("distil turbo") << QStringLiteral("distil-whisper_distil-large-v3_turbo")
                                      << QStringLiteral("distil(en)");
        QTest::newRow("other openai") << QStringLiteral("openai_whisper-tiny.en") << QStringLiteral("tiny.en");
        QTest::newRow("other distil") << QStringLiteral("distil-whisper_distil-small.en")
                                      << QStringLiteral("distil-small.en");
        // Without its prefix this name would read parakeet, the heading of an existing column, so
        // w- goes in front. The next row guards parakeet+ in the same way.
        QTest::newRow("would take the raw column")
            << QStringLiteral("openai_whisper-parakeet") << QStringLiteral("w-parakeet");
        QTest::newRow("would take the final column") << QStringLiteral("parakeet+") << QStringLiteral("w-parakeet+");
    }

    void labels()
    {
        QFETCH(QString, model);
        QFETCH(QString, label);
        QCOMPARE(EvalModels::shortLabel(model), label);
    }

    void reportsEveryContender()
    {
        m_cases->add(
            QStringLiteral("alpha"), QStringLiteral("one two three four"), QStringLiteral("one two three four"));
        // The reference counts five words once 9:30 is split into 9 and 30. Hearing 930 then costs
        // one substitution and one deletion, 2 / 5 = 40.0%.
        m_cases->add(QStringLiteral("numbers-1"), QStringLiteral("Call me at 9:30."), QStringLiteral("call me at 930"));
        m_whisperHears[QStringLiteral("openai_whisper-large-v3_947MB")] = QStringLiteral("one two three");
        // The turbo model fails to load, yet the run goes on to the next model and still returns
        // 0.
        QCOMPARE(run(EvalCommandDefaults(), {QStringLiteral("openai_whisper-large-v3-v20240930")}), 0);
        QCOMPARE(m_output.section(QLatin1Char('\n'), 0, 5),
            QStringLiteral("eval models: 2 case(s) | whisper language: auto-detect\n"
                           "eval models: contenders — parakeet (raw), parakeet+ (with booster/second ear), "
                           "openai_whisper-medium, openai_whisper-large-v3-v20240930, openai_whisper-large-v3_947MB\n"
                           "eval models: models load one at a time; first run downloads each candidate (~1–3 GB "
                           "apiece).\n\n"
                           "eval models: loading parakeet…\n"
                           "eval models: loading openai_whisper-medium…"));
        QStringList lines = m_output.split(QLatin1Char('\n'));
        QCOMPARE(lines[6], QStringLiteral("eval models: loading openai_whisper-large-v3-v20240930…"));
        QCOMPARE(lines[7],
            QStringLiteral("eval models: ✗ openai_whisper-large-v3-v20240930 failed to load: no model named "
                           "“openai_whisper-large-v3-v20240930”"));
        QCOMPARE(lines[8], QStringLiteral("eval models: loading openai_whisper-large-v3_947MB…"));
        const QStringList report = lines.mid(9);
        const QString header = QStringLiteral("case       parakeet   parakeet+  medium     v3-turbo   v3-full    ");
        // Six columns of 11: the longest case name, numbers-1, and the longest heading, parakeet+,
        // have 9 characters each, and two spaces follow.
        QCOMPARE(header.size(), 66);
        // Totals divide all errors by all reference words: 2 of 9 is 22.2%, where the mean of 0.0%
        // and 40.0% would be 20.0%. For v3-full it is 1 + 5 errors, 66.7%. The model that failed
        // to load gets ✗ in the rows, a dash in the totals and no line of text.
        QCOMPARE(report,
            (QStringList {
                "",
                header,
                QString(66, QLatin1Char('-')),
                "alpha      0.0%       0.0%       0.0%       ✗          25.0%      ",
                "    ref      : one two three four",
                "    parakeet : one two three four",
                "    parakeet+: one two three four",
                "    medium   : one two three four",
                "    v3-full  : one two three",
                "numbers-1  40.0%      40.0%      40.0%      ✗          100.0%     ",
                "    ref      : call me at 9 30",
                "    parakeet : call me at 930",
                "    parakeet+: call me at 930",
                "    medium   : call me at 930",
                "    v3-full  : one two three",
                QString(66, QLatin1Char('-')),
                "TOTAL      22.2%      22.2%      22.2%      —          66.7%      ",
                "med RTF    0.00x      0.00x      0.00x      —          0.00x      ",
                "(WER micro-averaged; RTF < 1.0x means faster than real time. parakeet and parakeet+ share one "
                "timing.)",
                "",
            }));
    }

    void medianRealTimeFactor()
    {
        for (int i = 0; i < 4; ++i)
            m_cases->add(QStringLiteral("c%1").arg(i), QStringLiteral("word"), QStringLiteral("word"), {}, 2.0);
        // Parakeet's four decodes of two-second cases: factors 0.4, 0.1, 0.3 and 0.2.
        m_decodeSeconds = {0.8, 0.2, 0.6, 0.4};
        QCOMPARE(run({}), 0);
        QVERIFY2(m_output.contains(QStringLiteral("eval models: contenders — parakeet (raw), parakeet+ (with "
                                                  "booster/second ear), \n")),
            qPrintable(m_output));
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        // Sorted, the factors are 0.1, 0.2, 0.3 and 0.4. With an even count the report takes the
        // upper middle value, 0.30x, not the mean of the two, 0.25x.
        QVERIFY2(lines.contains(QStringLiteral("med RTF  0.30x      0.30x      ")), qPrintable(m_output));
    }

    void unreadableCaseLeftOutOfTheMedian()
    {
        m_cases->add(QStringLiteral("good"), QStringLiteral("word"), QStringLiteral("word"));
        // A recording of zero length has no duration to divide by, so it gets ✗ and adds no
        // factor. The median rests on the other case alone: 0.5 seconds for one second of audio.
        m_cases->add(QStringLiteral("empty"), QStringLiteral("word"), QStringLiteral("word"), {}, 0.0);
        m_decodeSeconds = {0.5};
        QCOMPARE(run({}), 0);
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("empty    ✗          ✗          ")), qPrintable(m_output));
        QVERIFY2(lines.contains(QStringLiteral("med RTF  0.50x      0.50x      ")), qPrintable(m_output));
    }

    void nothingScoredIsAFailure()
    {
        m_cases->add(QStringLiteral("broken"), QStringLiteral("one"), QString(), QStringLiteral("no model"));
        // The Whisper model does not load, and parakeet loads but gets no score on the only case.
        // With no column scored the status is 1.
        QCOMPARE(run({QStringLiteral("openai_whisper-tiny")}, {QStringLiteral("openai_whisper-tiny")},
                     QStringLiteral("en"), QStringLiteral("Mirvane, Qt")),
            1);
        QVERIFY(m_output.startsWith(
            QStringLiteral("eval models: 1 case(s) | whisper language: en | prompt: \"Mirvane, Qt\"\n")));
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("broken   ✗          ✗          ✗          ")), qPrintable(m_output));
        QVERIFY2(lines.contains(QStringLiteral("TOTAL    —          —          —          ")), qPrintable(m_output));
    }

    void aModelNotInstalledIsShownAsSuch()
    {
        m_cases->add(QStringLiteral("alpha"), QStringLiteral("one two"), QStringLiteral("one two"));
        const QString small = QStringLiteral("openai_whisper-small");
        // Only the second model is absent, so the run succeeds. The 13 characters of "not
        // installed" plus two spaces widen every model column to 15.
        QCOMPARE(run({QStringLiteral("openai_whisper-base"), small}, {}, {}, {}, {small}), 0);
        const QStringList lines = m_output.split(QLatin1Char('\n'));
        QVERIFY2(lines.contains(QStringLiteral("eval models: ✗ openai_whisper-small is not installed: "
                                               "“openai_whisper-small” is not installed")),
            qPrintable(m_output));
        QVERIFY2(
            lines.contains(QStringLiteral("alpha    0.0%           0.0%           0.0%           not installed  ")),
            qPrintable(m_output));
        QVERIFY2(
            lines.contains(QStringLiteral("TOTAL    0.0%           0.0%           0.0%           —              ")),
            qPrintable(m_output));
    }

    void noCases()
    {
        // None of these makes a pair: one text has no recording, the other stands beside an .mp3.
        // The whole output is compared below, so the message must be all that is printed.
        m_cases->write(QStringLiteral("orphan.txt"), "words");
        m_cases->write(QStringLiteral("song.mp3"), "id3");
        m_cases->write(QStringLiteral("song.txt"), "words");
        QCOMPARE(run({QStringLiteral("openai_whisper-tiny")}), 1);
        QCOMPARE(m_output,
            QStringLiteral("eval: no <name>.wav + <name>.txt pairs in %1 — record some: mirvane eval record --dir %1\n")
                .arg(m_cases->path()));
    }

private:
    // The order here is also the order of the load messages and columns that
    // reportsEveryContender() expects.
    static QStringList EvalCommandDefaults()
    {
        return {QStringLiteral("openai_whisper-medium"), QStringLiteral("openai_whisper-large-v3-v20240930"),
            QStringLiteral("openai_whisper-large-v3_947MB")};
    }
};

QTEST_GUILESS_MAIN(TestEvalModels)
#include "TestEvalModels.moc"
