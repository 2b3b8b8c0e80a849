/*
 * Runs EvalRun over a temporary folder of cases and checks the exit status and the exact text of
 * the report. Each test adds cases, giving a name, a reference text and the text the fake speech
 * engine will answer, then calls run and reads the table by line index. QTest calls init before
 * each test and data row, and run depends on the store and case folder built there. The recognised
 * text and the model's answer are both scripted, so the expected error rates can be worked out by
 * hand from the texts.
 */
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Formatting/MLXFormatter.h"
#include "Eval/EvalRun.h"
#include "EvalCaseFolder.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Fakes/FakeSpeechEngine.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

class TestEvalRun : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<EvalCaseFolder> m_cases;
    // Declared before the runtime, whose initialiser takes its address.
    ManualClock m_clock;
    FakeLanguageModelRuntime m_runtime {&m_clock};
    QString m_output;

    // Returns the exit status and leaves the report in m_output. Engine and task scope are new for
    // each call, while the store, runtime and clock are members, so what a test sets on them
    // beforehand takes effect here.
    int run(bool formatting = false)
    {
        m_output.clear();
        QTextStream out(&m_output);
        // The samples identify the case, so each case gets back the text that was given to add.
        FakeSpeechEngine engine(
            [this](const QString&, std::span<const float> samples) { return m_cases->answer(samples); });
        TaskScope tasks;
        const int status = EvalRun::run(m_cases->path(), formatting,
            EvalRun::Services {out, *m_defaults, engine, tasks, {}, [this] {
                                   return std::make_unique<MLXFormatter>(
                                       m_runtime, m_runtime.downloader, m_runtime.tokenizers, *m_defaults, m_clock);
                               }});
        // Ends the scope while the engine and the stream still exist.
        tasks.shutdown();
        return status;
    }

    // The table: from the header to the end.
    QStringList table() const
    {
        QStringList lines = m_output.split(QLatin1Char('\n'));
        // Skips the two "eval:" lines and the line after them, so index 0 is the header, 1 the
        // rule and 2 the first case. The final newline leaves an empty last entry.
        return lines.mid(3);
    }

private Q_SLOTS:
    void init()
    {
        // The data tag keeps the rows of one test apart; with the function name alone they would
        // share one store file and one case folder.
        const QString name = QStringLiteral("%1-%2").arg(QTest::currentTestFunction(), QTest::currentDataTag());
        m_defaults = std::make_unique<UserDefaults>(m_root.filePath(name + QStringLiteral(".json")));
        m_cases = std::make_unique<EvalCaseFolder>(m_root.filePath(name));
    }

    // A fresh store holds the one starter word.
    void scoresEveryStage()
    {
        m_cases->add(QStringLiteral("a"), QStringLiteral("Hello, world."), QStringLiteral("hello world"));
        // One of two words is substituted, so the row shows 50%, and the total is 1 error over 4
        // reference words, 25%. Case a has no errors and gets no detail lines.
        m_cases->add(QStringLiteral("bb"), QStringLiteral("Hello world\n"), QStringLiteral("Hello there."));
        QCOMPARE(run(), 0);
        QCOMPARE(m_output.section(QLatin1Char('\n'), 0, 1),
            QStringLiteral("eval: 2 case(s) | custom words: 1 | second ear: off | cleanup stage: skipped\n"
                           "eval: loading models (first run may compile for a minute)…"));
        QCOMPARE(table(),
            (QStringList {
                "case   parakeet boosted  final    ",
                "----------------------------------",
                "a      0.0%     0.0%     0.0%     ",
                "bb     50.0%    50.0%    50.0%    ",
                "    ref: hello world",
                "    parakeet : hello there",
                "    boosted  : hello there",
                "    final    : hello there",
                "----------------------------------",
                "TOTAL  25.0%    25.0%    25.0%    ",
                "(micro-averaged: total word errors / total reference words per stage)",
                "",
            }));
    }

    // The name column is the longest entry plus two spaces: 12 + 2 = 14 for "coffee order",
    // against 5 + 2 = 7 when "TOTAL" is the longest.
    void longNameWidensTheNameColumn()
    {
        m_cases->add(
            QStringLiteral("coffee order"), QStringLiteral("two flat whites"), QStringLiteral("two flat whites"));
        QCOMPARE(run(), 0);
        const QStringList lines = table();
        QCOMPARE(lines[0], QStringLiteral("case          parakeet boosted  final    "));
        // The rule is as long as the header, here 14 + 3 × 9 = 41 dashes.
        QCOMPARE(lines[1], QString(lines[0].size(), QLatin1Char('-')));
        QCOMPARE(lines[2], QStringLiteral("coffee order  0.0%     0.0%     0.0%     "));
        QCOMPARE(lines[4], QStringLiteral("TOTAL         0.0%     0.0%     0.0%     "));
    }

    void referenceWithoutWords()
    {
        // The reference has no words, yet one was heard: the row shows 100%, not a division by
        // zero.
        m_cases->add(QStringLiteral("hm"), QStringLiteral("?!"), QStringLiteral("uh"));
        // Nothing expected and nothing heard counts as 0%.
        m_cases->add(QStringLiteral("quiet"), QStringLiteral("…"), QString());
        QCOMPARE(run(), 0);
        const QStringList lines = table();
        QCOMPARE(lines[2], QStringLiteral("hm     100.0%   100.0%   100.0%   "));
        QCOMPARE(lines[3], QStringLiteral("    ref: "));
        // The four detail lines of hm (ref and three stages) take indexes 3 to 6.
        QCOMPARE(lines[7], QStringLiteral("quiet  0.0%     0.0%     0.0%     "));
        // Errors over no reference word are no rate for the total.
        QCOMPARE(lines[9], QStringLiteral("TOTAL  0.0%     0.0%     0.0%     "));
    }

    void failedCasesAddNothing()
    {
        m_cases->add(
            QStringLiteral("broken"), QStringLiteral("one two"), QString(), QStringLiteral("decoder fell over"));
        // The length of 0.0 makes the audio unreadable, so the text "one" is not scored.
        m_cases->add(QStringLiteral("empty"), QStringLiteral("one two"), QStringLiteral("one"), {}, 0.0);
        m_cases->add(QStringLiteral("good"), QStringLiteral("one two three four"), QStringLiteral("one two three"));
        // One scored case is enough for status 0, even beside failed ones.
        QCOMPARE(run(), 0);
        const QStringList lines = table();
        QCOMPARE(lines[2], QStringLiteral("broken  ✗ pipeline error: decoder fell over"));
        QCOMPARE(lines[3], QStringLiteral("empty   ✗ unreadable audio (unreadable)"));
        QCOMPARE(lines[4], QStringLiteral("good    25.0%    25.0%    25.0%    "));
        // Just the 1 error in 4 words of good counts. If the four reference words of the failed
        // cases were taken as deletions, this would be 5 of 8, or 62.5%.
        QCOMPARE(lines[10], QStringLiteral("TOTAL   25.0%    25.0%    25.0%    "));
    }

    void nothingScoredIsAFailure()
    {
        m_cases->add(QStringLiteral("broken"), QStringLiteral("one two"), QString(), QStringLiteral("no model"));
        QCOMPARE(run(), 1);
        const QStringList lines = table();
        QCOMPARE(lines[2], QStringLiteral("broken  ✗ pipeline error: no model"));
        // Dashes mean that no case was scored; in referenceWithoutWords cases were scored, so the
        // total there is 0.0%.
        QCOMPARE(lines[4], QStringLiteral("TOTAL   —        —        —        "));
    }

    void cleanupStage_data()
    {
        QTest::addColumn<bool>("formatting");
        QTest::addColumn<int>("setting"); // -1: absent
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("row");
        // The setting is on here, which shows that it does not start the stage unless the caller
        // asks for it.
        QTest::newRow("not asked for") << false << 1 << QStringLiteral("skipped")
                                       << QStringLiteral("a      50.0%    50.0%    50.0%    ");
        QTest::newRow("asked for, setting absent: the model's text")
            << true << -1 << QStringLiteral("ON") << QStringLiteral("a      50.0%    50.0%    50.0%    0.0%     ");
        QTest::newRow("asked for, setting off: the final text trimmed")
            << true << 0 << QStringLiteral("requested but toggled OFF in app settings")
            << QStringLiteral("a      50.0%    50.0%    50.0%    50.0%    ");
    }

    void cleanupStage()
    {
        QFETCH(bool, formatting);
        QFETCH(int, setting);
        QFETCH(QString, status);
        QFETCH(QString, row);
        // An absent setting must stay unwritten: the stage then runs, while a stored false turns
        // it off.
        if (setting >= 0)
            m_defaults->setBoolean(FormattingSettingsKeys::formattingEnabled, setting == 1);
        m_runtime.script.answer = [](const QString&) { return QStringLiteral("Hello world."); };
        // The engine's text is wrong in one of two words, 50%, and the scripted answer is right,
        // 0%. The fourth column therefore tells whether the model's text or the final text was
        // scored.
        m_cases->add(QStringLiteral("a"), QStringLiteral("hello world"), QStringLiteral("hello there "));
        QCOMPARE(run(formatting), 0);
        QVERIFY2(
            m_output.startsWith(QStringLiteral("eval: 1 case(s) | custom words: 1 | second ear: off | cleanup stage: ")
                + status + QLatin1Char('\n')),
            qPrintable(m_output));
        QCOMPARE(table()[2], row);
        // The cleanup column adds 9 characters to the 7 + 3 × 9 = 34 of the plain table.
        QCOMPARE(table()[0].size(), formatting ? 43 : 34);
    }
};

QTEST_GUILESS_MAIN(TestEvalRun)
#include "TestEvalRun.moc"
