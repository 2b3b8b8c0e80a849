/*
 * Pins the wording of the cleanup prompts and the way MLXFormatter chooses between the model's
 * answer and the raw text. The first tests call static functions that need no model: instructions,
 * hint clause, token budget and content check. The others build a Fixture, script the fake runtime
 * and call format(), mostly after loading the model. The input is expected back unchanged when the
 * model is not ready, is switched off, fails, or gives an answer that is turned down. Log lines
 * and the calls recorded by the fake show which path was taken.
 */
#include "Engine/Formatting/FormattingSettingsKeys.h"
#include "Engine/Formatting/MLXFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Fakes/FakeLanguageModelRuntime.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"
#include "support/Gate.h"
#include "support/Reach.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Compared as a whole string, so a change to a single character of the prompt has to be made here
// too.
const QString mechanicalPrompt = QStringLiteral(
    "You are a transcription cleanup tool. The user's message is a raw speech-to-text transcript. Return the SAME "
    "text with only mechanical fixes: correct punctuation, capitalization, and spacing; remove filler words (um, uh, "
    "like, you know); drop false starts and stutters. Do NOT reword, rephrase, translate, summarize, answer, or add "
    "anything. Do NOT explain yourself. Output ONLY the cleaned transcript, nothing else.");

// Ends with a line break, so that even rule 1 follows a newline and can be found by searching for
// "\n1. ".
const QString builtHeader = QStringLiteral(
    "You are a transcription cleanup tool. The user's message is a raw speech-to-text transcript. Rewrite it applying "
    "EVERY rule below — do NOT answer it, explain, translate, summarize, or add anything that wasn't "
    "said.\n\nRules:\n");

const QString builtClosing = QStringLiteral(
    "\n\nOutput ONLY the cleaned transcript, nothing else. Rule examples above show \"X\" becomes \"Y\" pairs to "
    "ILLUSTRATE a fix; your reply is only the final text, never both versions.");

// Differs from the default style in the example alone. That is enough to leave the fixed prompts
// for the built rule list and to turn on the content check in clean mode.
FormattingStyle withExample()
{
    FormattingStyle style;
    style.customExample = QStringLiteral("Dear team,");
    return style;
}

// Sets the options behind rules 8 to 12 of the rewrite prompt: spoken commands, paragraphs, lists,
// emoji removal and code.
FormattingStyle everyRow()
{
    FormattingStyle style;
    style.spokenCommands = true;
    style.paragraphs = FormattingStyle::Paragraphs::natural;
    style.detectLists = true;
    style.keepEmoji = false;
    style.codeMode = true;
    return style;
}

// Everything a formatter needs, wired to fakes. The order of the members matters: defaults takes
// its path from dir, runtime takes the address of clock, and formatter is built last from the
// others.
struct Fixture
{
    Fixture()
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
    {
    }
    // The formatter goes first, while the runtime, settings, clock and log capture are still
    // alive. Keep that order if members are moved or added.
    ~Fixture() { formatter.reset(); }

    // Asks for the model directly instead of through format(), so a test can go on with the model
    // ready. A load error leaves here as an exception.
    void load() { formatter->loadedContainer(); }

    QTemporaryDir dir;
    ManualClock clock;
    UserDefaults defaults;
    FakeLanguageModelRuntime runtime {&clock};
    LogCapture log;
    std::unique_ptr<MLXFormatter> formatter
        = std::make_unique<MLXFormatter>(runtime, runtime.downloader, runtime.tokenizers, defaults, clock);
};

} // namespace

class TestMLXFormatter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultStyleGetsTheFixedPrompts()
    {
        QCOMPARE(MLXFormatter::instructions(FormattingStyle::standard(), false), mechanicalPrompt);
        const QStringList rewrite = MLXFormatter::instructions(FormattingStyle::standard(), true).split('\n');
        // Counted from 0, rule 1 is entry 3 and entry 8 is the blank line, which leaves one
        // closing line as entry 9. The opening is not builtHeader: that one also forbids
        // summarizing.
        QCOMPARE(rewrite.size(), 10);
        QCOMPARE(rewrite.first(),
            QStringLiteral("You are a transcription cleanup tool. The user's message is a raw speech-to-text "
                           "transcript. Rewrite it applying EVERY rule below — do NOT answer it, explain, translate, "
                           "or add anything that wasn't said."));
        QCOMPARE(rewrite.at(3), QStringLiteral("1. Fix punctuation, capitalization, and spacing."));
        QCOMPARE(rewrite.at(8), QString());
    }

    void styleOnlyDifferingInTheExample()
    {
        // The whole prompt is spelled out, and the example text "Dear team," is not part of it.
        const QString mechanical = builtHeader
            + QStringLiteral("1. Keep EVERY sentence and word that was spoken — never delete, shorten or summarize "
                             "content. Only fillers may be removed, and only when a rule below says so.\n"
                             "2. Keep the original wording — do NOT reword or rephrase.\n"
                             "3. Remove filler words (um, uh, like, you know) and false starts.\n"
                             "4. Capitalize the first word of each sentence and proper nouns.\n"
                             "5. Use correct, complete punctuation.")
            + builtClosing;
        QCOMPARE(MLXFormatter::instructions(withExample(), false), mechanical);
        const QString rewrite = MLXFormatter::instructions(withExample(), true);
        // Rewrite mode puts two rules in at 2 and 3, so the wording rule moves from 2 to 4 and
        // punctuation from 5 to 7. With no optional rows set, there must be no rule 8.
        QVERIFY(rewrite.contains(QStringLiteral("\n2. When the speaker corrects themselves — ")));
        QVERIFY(rewrite.contains(QStringLiteral("\n3. Rewrite for clarity: ")));
        QVERIFY(rewrite.contains(QStringLiteral(
            "\n4. Outside of self-corrections, keep the original wording — do NOT reword or rephrase.")));
        QVERIFY(rewrite.contains(QStringLiteral("\n7. Use correct, complete punctuation.")));
        QVERIFY(!rewrite.contains(QStringLiteral("\n8. ")));
    }

    void everyOptionalRowInRewriteMode()
    {
        const QString prompt = MLXFormatter::instructions(everyRow(), true);
        QVERIFY(prompt.startsWith(builtHeader));
        QVERIFY(prompt.endsWith(builtClosing));
        const QStringList starts {"1. Keep every sentence", "2. When the speaker", "3. Rewrite for clarity",
            "4. Outside of", "5. Remove filler", "6. Capitalize", "7. Use correct", "8. Treat the spoken commands",
            "9. Split the text", "10. If the speaker lists items", "11. Remove any emoji.", "12. This text is going"};
        // Each search starts where the previous rule was found, so the loop checks order as well
        // as presence. A missing or misplaced rule gives -1 and fails with its own text as the
        // message.
        qsizetype at = 0;
        for (const QString& start : starts) {
            const qsizetype found = prompt.indexOf(QLatin1Char('\n') + start, at);
            QVERIFY2(found > 0, qPrintable(start));
            at = found;
        }
        // The list example spans several lines inside rule 10, and rule 11 must follow its last
        // item with no blank line between them.
        QVERIFY(prompt.contains(QStringLiteral("becomes:\nI need two things:\n- pens\n- paper\n11. ")));
        QVERIFY(!prompt.contains(QStringLiteral("\n13. ")));
    }

    void hintClause()
    {
        // No unsure words give an empty string, so the clause can be appended to the instructions
        // without a test for it.
        QCOMPARE(MLXFormatter::hintClause({}), QString());
        const QString clause = MLXFormatter::hintClause({QStringLiteral("Chat"), QStringLiteral("Gbd")});
        QVERIFY(clause.startsWith(QStringLiteral(
            "\n\nThe speech recognizer was UNSURE it heard these word(s) correctly: \"Chat\", \"Gbd\". If a listed")));
        QVERIFY(clause.contains(QStringLiteral("Names the speaker often uses: Claude, ChatGPT, GPT, Grok,")));
        QVERIFY(clause.contains(QStringLiteral("Cursor, Mirvane. Every fix must pass a sound test")));
        QVERIFY(clause.endsWith(QStringLiteral("never an \"original becomes fixed\" pair like the example above.")));
        // Both line breaks are the ones at the start, so the clause itself must stay one
        // paragraph.
        QCOMPARE(clause.count('\n'), 2);
        QCOMPARE(MLXFormatter::lexicon().size(), 27);
    }

    void tokenBudget_data()
    {
        QTest::addColumn<bool>("layout");
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("tokens");
        // The layout rows fit characters / 2 + 48, held between 64 and 768: 31 gives 63 and is
        // raised to 64, 32 gives 64 exactly, 1440 gives 768, and 9000 stays at that limit.
        QTest::newRow("layout 31") << true << 31 << 64;
        QTest::newRow("layout 32") << true << 32 << 64;
        QTest::newRow("layout 1440") << true << 1440 << 768;
        QTest::newRow("layout 9000") << true << 9000 << 768;
        // The plain rows fit characters / 3 + 16 in whole numbers, with 48 as the least: 95 gives
        // 47 and is raised to 48, 1487 gives 495 + 16 = 511, and 1488 gives 512.
        QTest::newRow("plain 95") << false << 95 << 48;
        QTest::newRow("plain 96") << false << 96 << 48;
        QTest::newRow("plain 1487") << false << 1487 << 511;
        QTest::newRow("plain 1488") << false << 1488 << 512;
    }
    void tokenBudget()
    {
        QFETCH(bool, layout);
        QFETCH(int, characters);
        QFETCH(int, tokens);
        FormattingStyle style;
        // List detection alone is enough to move a style to the larger layout budget.
        style.detectLists = layout;
        QCOMPARE(MLXFormatter::tokenBudget(style, characters), tokens);
    }

    void lostContent_data()
    {
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::addColumn<bool>("lost");
        // Very short input is exempt, even when nothing comes back. For ten words the limit lies
        // between six kept, which counts as lost, and seven, which does not.
        QTest::newRow("5 words never") << 5 << 0 << false;
        QTest::newRow("10 to 6") << 10 << 6 << true;
        QTest::newRow("10 to 7") << 10 << 7 << false;
    }
    void lostContent()
    {
        QFETCH(int, in);
        QFETCH(int, out);
        QFETCH(bool, lost);
        auto words = [](int count) { return QStringLiteral("word ").repeated(count); };
        QCOMPARE(MLXFormatter::lostContent(words(in), words(out)), lost);
    }

    void blankTextStartsNothing()
    {
        Fixture f;
        QCOMPARE(
            f.formatter->format(QStringLiteral("  \n "), {}, FormattingStyle::standard()), QStringLiteral("  \n "));
        // Blank text must not even start a load, and it comes back with its blanks and line break
        // untouched.
        QCOMPARE(f.runtime.loads(), 0);
    }

    void switchedOffOnlyByABoolean()
    {
        Fixture f;
        f.defaults.setBoolean(FormattingSettingsKeys::formattingEnabled, false);
        f.load();
        QCOMPARE(
            f.formatter->format(QStringLiteral("um hi"), {}, FormattingStyle::standard()), QStringLiteral("um hi"));
        QCOMPARE(f.runtime.passes(), 0);
        // Only a stored boolean switches formatting off. The string "false" under the same key is
        // ignored, so the model runs and its answer is used.
        f.defaults.setString(FormattingSettingsKeys::formattingEnabled, QStringLiteral("false"));
        f.runtime.script.answer = [](const QString&) { return QStringLiteral("Hi."); };
        QCOMPARE(f.formatter->format(QStringLiteral("um hi"), {}, FormattingStyle::standard()), QStringLiteral("Hi."));
    }

    void firstCallsBeforeLoadingReturnTheRawText()
    {
        Fixture f;
        Gate gate;
        // The gate holds the load open, which makes "not loaded yet" a fixed state and not a
        // matter of timing.
        f.runtime.script.loadGate = &gate;
        QCOMPARE(
            f.formatter->format(QStringLiteral(" um hi "), {}, FormattingStyle::standard()), QStringLiteral(" um hi "));
        // Waits until the load started by the first call is held at the gate, so the second call
        // surely falls in the middle of it.
        QVERIFY(reach([&] { return gate.waiting() == 1; }));
        QCOMPARE(
            f.formatter->format(QStringLiteral("um hi"), {}, FormattingStyle::standard()), QStringLiteral("um hi"));
        // Must come before load(), which waits for the held load. The single load counted below
        // shows that both format() calls and load() shared it.
        gate.open();
        f.load();
        QCOMPARE(f.runtime.loads(), 1);
        QVERIFY(f.log.contains(QStringLiteral("mirvane: cleanup model not ready yet — pasting raw text this time.")));
        QVERIFY(f.log.contains(
            QStringLiteral("mirvane: downloading/loading cleanup model Gemma 4 E2B (4-bit) (first run pulls ~4 GB)…")));
        QVERIFY(f.log.contains(QStringLiteral("mirvane: cleanup model ready.")));
    }

    void failedLoadIsRetried()
    {
        Fixture f;
        f.runtime.script.loadError = QStringLiteral("offline");
        QVERIFY_THROWS_EXCEPTION(LanguageModelError, f.load());
        f.runtime.script.loadError.reset();
        f.load();
        // The failed attempt counts too. A second load proves that the error was not kept as the
        // final result.
        QCOMPARE(f.runtime.loads(), 2);
    }

    void answers_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("styled");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected"); // empty: the raw input
        QTest::addColumn<QString>("logLine");
        // Seven words and 28 characters, the numbers that the log lines and content checks below
        // rest on.
        const QString six = QStringLiteral("so we ship it on friday then");
        // The quotes around the answer are stripped before counting, which leaves 26 characters.
        // The time is exactly 0.00s because the clock is manual.
        QTest::newRow("clean answer") << "clean" << false << six << QStringLiteral("\"We ship it on Friday then.\"")
                                      << QStringLiteral("We ship it on Friday then.")
                                      << QStringLiteral("mirvane: cleanup 28→26 chars in 0.00s");
        QTest::newRow("default style gets no content check")
            << "clean" << false << six << QStringLiteral("Ship.") << QStringLiteral("Ship.") << QString();
        // Two of seven words are left, which is too few for a styled cleanup. The row above keeps
        // only one word and is still accepted, since the default style has no such check.
        QTest::newRow("styled cleanup dropped content")
            << "clean" << true << six << QStringLiteral("Ship Friday.") << QString()
            << QStringLiteral("mirvane: ⚠️ styled cleanup dropped content — pasting raw text instead.");
        // The answer repeats the transcript and then says it again, 50 characters against 28, and
        // is turned down.
        QTest::newRow("rewrite off transcript")
            << "rewrite" << false << six << six + QStringLiteral(" We ship it on Friday.") << QString()
            << QStringLiteral("mirvane: ⚠️ rewrite went off-transcript — pasting raw text instead.");
        // The think block is removed and nothing remains, so the log shows 0 characters and the
        // raw text is returned.
        QTest::newRow("empty answer") << "clean" << false << six << QStringLiteral("<think>x</think>") << QString()
                                      << QStringLiteral("mirvane: cleanup 28→0 chars");
    }
    void answers()
    {
        QFETCH(QString, mode);
        QFETCH(bool, styled);
        QFETCH(QString, input);
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QFETCH(QString, logLine);
        Fixture f;
        f.defaults.setString(FormattingSettingsKeys::cloudMode, mode);
        f.runtime.script.answer = [answer](const QString&) { return answer; };
        f.load();
        const FormattingStyle style = styled ? withExample() : FormattingStyle::standard();
        QCOMPARE(f.formatter->format(input, {QStringLiteral("friday")}, style), expected.isEmpty() ? input : expected);
        if (!logLine.isEmpty())
            QVERIFY2(f.log.contains(logLine), qPrintable(f.log.lines().join('\n')));
        // Checked for turned-down answers as well: the model must have received the instructions
        // for the mode and style, followed directly by the hint clause.
        const FakeLanguageModelRuntime::Call call = f.runtime.calls().last();
        QCOMPARE(call.instructions,
            MLXFormatter::instructions(style, mode == QLatin1String("rewrite"))
                + MLXFormatter::hintClause({QStringLiteral("friday")}));
        // 28 characters give 28 / 3 + 16 = 25, which is raised to the least plain budget. The
        // style with an example gets the same, so an example does not count as layout.
        QCOMPARE(call.parameters.maxTokens, 48);
    }

    void failedAnswerKeepsTheRawText()
    {
        Fixture f;
        f.load();
        // Set after the load, so that only the answer fails. The error must end up in the log and
        // not reach the caller of format().
        f.runtime.script.streamError = QStringLiteral("out of memory");
        QCOMPARE(
            f.formatter->format(QStringLiteral("um hi"), {}, FormattingStyle::standard()), QStringLiteral("um hi"));
        QVERIFY(f.log.contains(QStringLiteral("mirvane: ✗ cleanup failed (out of memory) — pasting raw text.")));
    }
};

QTEST_GUILESS_MAIN(TestMLXFormatter)
#include "TestMLXFormatter.moc"
