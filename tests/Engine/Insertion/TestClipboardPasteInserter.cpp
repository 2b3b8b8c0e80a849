#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Engine/Insertion/PasteKeySender.h"
#include "Fakes/FakeFocusAccessibility.h"
#include "Fakes/FakeOwnFocusedField.h"
#include "Fakes/FakePasteKeySender.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(PasteChord)
Q_DECLARE_METATYPE(InsertionOutcome)
Q_DECLARE_METATYPE(AccessibilityResult<AccessibleElement>)
Q_DECLARE_METATYPE(AccessibilityResult<QString>)

namespace {

constexpr qint64 appPid = 4242;
// From the clipboard write to the restore.
constexpr double restoreAfter
    = ClipboardPasteInserter::keyDelay + ClipboardPasteInserter::verdictDelay + ClipboardPasteInserter::restoreDelay;

struct Fixture
{
    FakeFocusAccessibility accessibility;
    FakeWorkspace workspace;
    ManualMainQueue mainQueue;
    ManualClock clock;
    FocusLedgers ledgers;
    TerminalPastes terminals;
    FakePasteboard pasteboard;
    FakePasteboard primary;
    FakePasteKeySender keys;
    FakeOwnFocusedField ownField;
    TaskScope tasks;
    FocusInspector focus {accessibility, workspace, mainQueue, clock, ledgers};
    PasteDeliveryVerifier verifier {accessibility, clock};
    CorrectionProbe probe {accessibility, clock, tasks, false};
    ClipboardPasteInserter inserter {
        focus, verifier, probe, pasteboard, primary, keys, mainQueue, tasks, clock, terminals, &ownField};

    explicit Fixture(const QString& desktopId = QStringLiteral("org.example.Editor"),
        const std::optional<QString>& windowClass = std::nullopt, bool terminal = false)
    {
        workspace.setFrontmost(ApplicationInfo {desktopId, QStringLiteral("Editor"), appPid, windowClass, terminal});
    }

    // A focused field that never shows what it holds (a terminal whose program has not
    // redrawn, a field that keeps its value to itself): only the clipboard read can tell.
    AccessibleElement focusSilentField(const QString& role)
    {
        FakeFocusAccessibility::Field silent;
        silent.pid = appPid;
        silent.role = AccessibilityResult<QString>::of(role);
        silent.value = AccessibilityResult<QString>::of(u"$ "_qs);
        silent.selection = AccessibilityResult<TextRange>::of(TextRange {2, 0});
        const AccessibleElement field = accessibility.add(silent);
        accessibility.setFocused(appPid, field);
        accessibility.setSystemFocused(AccessibilityResult<AccessibleElement>::of(field));
        return field;
    }
    ~Fixture() { tasks.shutdown(); }

    // Serves the main queue, and moves the clock on whenever a worker waits on it, until `done`.
    bool serve(const std::function<bool()>& done)
    {
        return mainQueue.runUntil([&] {
            clock.advanceToNextWake();
            return done();
        });
    }

    // A focused native field; the target pastes the clipboard at its caret when the key comes.
    AccessibleElement focusField(const QString& text, qint64 caret)
    {
        const AccessibleElement field = accessibility.add(FakeFocusAccessibility::textField(appPid, text, {caret, 0}));
        accessibility.setFocused(appPid, field);
        accessibility.setSystemFocused(AccessibilityResult<AccessibleElement>::of(field));
        keys.onPost = [this, field](PasteChord) {
            const QString pasted = pasteboard.string().value_or(QString());
            accessibility.update(field, [&](FakeFocusAccessibility::Field& f) {
                const qint64 at = f.selection.value->location;
                f.value.value = f.value.value->insert(at, pasted);
                f.selection.value = TextRange {at + pasted.size(), 0};
            });
        };
        return field;
    }

    // Runs insert on a worker while this thread serves the main queue.
    Task<InsertionOutcome> start(const QString& text, const TextInserter::Hints& hints = {})
    {
        Task<InsertionOutcome> task
            = Task<InsertionOutcome>::start(tasks, [this, text, hints] { return inserter.insert(text, hints); });
        serve([&] { return task.isFinished(); });
        return task;
    }
    InsertionOutcome insert(const QString& text, const TextInserter::Hints& hints = {})
    {
        return start(text, hints).wait();
    }
    // What the clipboard held when the paste key went out.
    std::optional<QString> pastedText(const QString& text, const TextInserter::Hints& hints = {})
    {
        std::optional<QString> read;
        const std::function<void(PasteChord)> paste = keys.onPost;
        keys.onPost = [&](PasteChord chord) {
            read = pasteboard.string();
            if (paste)
                paste(chord);
        };
        insert(text, hints);
        keys.onPost = paste;
        return read;
    }
    // The look while the key is held, finished.
    std::optional<Task<CaretReading>> lookAhead()
    {
        std::optional<Task<CaretReading>> look = inserter.readAhead();
        if (look)
            serve([&] { return look->isFinished(); });
        return look;
    }
    // From now on the field's text and caret take `seconds` to answer.
    void slowDown(const AccessibleElement& field, double seconds)
    {
        accessibility.onSlowAnswer([this](double wait) { clock.advance(wait); });
        accessibility.update(field, [seconds](FakeFocusAccessibility::Field& f) { f.latency = seconds; });
    }
};

} // namespace

class TestClipboardPasteInserter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyTextDoesNothing()
    {
        Fixture f;
        LogCapture log;
        QCOMPARE(f.insert(QString()), InsertionOutcome::pasted);
        QCOMPARE(f.pasteboard.changeCount(), 0);
        QVERIFY(f.keys.posted().isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void focusedButtonLeavesTheClipboardAlone()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        FakeFocusAccessibility::Field button;
        button.pid = appPid;
        button.role = AccessibilityResult<QString>::of(u"AXButton"_qs);
        f.accessibility.setFocused(appPid, f.accessibility.add(button));
        QCOMPARE(f.insert(u"there "_qs), InsertionOutcome::noEditableField);
        QVERIFY(f.keys.posted().isEmpty());
        QCOMPARE(f.pasteboard.changeCount(), 1);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
        QCOMPARE(f.mainQueue.delayedCount(), 0);
    }

    void pastesAndPutsThePreviousTextBack_data()
    {
        QTest::addColumn<std::optional<QString>>("earlier");
        QTest::newRow("plain text before") << std::optional<QString>(u"earlier"_qs);
        QTest::newRow("no plain text before") << std::optional<QString>();
    }

    void pastesAndPutsThePreviousTextBack()
    {
        QFETCH(std::optional<QString>, earlier);
        Fixture f;
        if (earlier)
            f.pasteboard.setString(*earlier, false);
        const AccessibleElement field = f.focusField(u"Hello world"_qs, 6);
        QCOMPARE(f.insert(u"there "_qs), InsertionOutcome::pasted);
        QCOMPARE(f.accessibility.field(field).value.value, std::optional<QString>(u"Hello there world"_qs));
        QCOMPARE(f.keys.posted(), QList<PasteChord> {PasteChord::ctrlV});
        QVERIFY(!f.pasteboard.lastWriteWasSecret());

        f.mainQueue.advance(restoreAfter - 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"there "_qs));
        f.mainQueue.advance(0.02);
        QCOMPARE(f.pasteboard.string(), earlier);
    }

    // A frozen, trickling or huge owner: the paste does not wait for it, nothing is held, and
    // the restore leaves the dictated text rather than clear the clipboard.
    void clipboardThatCannotBeReadIsNotRestored()
    {
        LogCapture log;
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        f.pasteboard.unreadable = u"the clipboard's owner did not send its text in time"_qs;
        const AccessibleElement field = f.focusField(u"Hello world"_qs, 6);
        QCOMPARE(f.insert(u"there "_qs), InsertionOutcome::pasted);
        QCOMPARE(f.accessibility.field(field).value.value, std::optional<QString>(u"Hello there world"_qs));
        QCOMPARE(f.pasteboard.asked,
            std::pair(ClipboardPasteInserter::savedTextMaxBytes, ClipboardPasteInserter::savedTextMilliseconds));
        QVERIFY(log.contains(u"mirvane: 📋 clipboard not kept — the clipboard's owner did not send its text in "
                             u"time; pasting without restoring it"_qs));
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"there "_qs));
    }

    void newerClipboardContentIsKept()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        f.focusField(u"Hello world"_qs, 6);
        QCOMPARE(f.insert(u"there "_qs), InsertionOutcome::pasted);
        f.mainQueue.advance(1.0);
        f.pasteboard.otherProgramWrites(u"copied by the user"_qs);
        f.mainQueue.advance(1.0);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"copied by the user"_qs));
    }

    void twoDictationsHalfASecondApart()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        f.focusField(u"Hello world"_qs, 6);
        QCOMPARE(f.insert(u"first "_qs), InsertionOutcome::pasted);
        f.mainQueue.advance(0.5);
        QCOMPARE(f.insert(u"second "_qs), InsertionOutcome::pasted);
        f.mainQueue.advance(restoreAfter - 0.5 + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"second "_qs));
        f.mainQueue.advance(0.5);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"first "_qs));
    }

    void unchangedFieldIsReportedAndStillRestored()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        f.focusField(u"Hello world"_qs, 6);
        f.keys.onPost = nullptr;
        QCOMPARE(f.insert(u"there "_qs), InsertionOutcome::targetUnchanged);
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
    }

    // A password field takes no dictation: nothing is typed and the clipboard is not touched,
    // so a clipboard manager never sees the words either. Nor does a field that may be one: an
    // application that does not say in time is not taken to show a plain field.
    void passwordFieldsGetNoPaste_data()
    {
        QTest::addColumn<AccessibilityResult<AccessibleElement>>("focus");
        QTest::addColumn<AccessibilityResult<QString>>("subrole");
        QTest::addColumn<InsertionOutcome>("outcome");
        QTest::addColumn<QString>("logLine");
        const auto field = AccessibilityResult<AccessibleElement>::of(AccessibleElement());
        const auto none = AccessibilityResult<QString>::failed(AccessibilityError::noValue);
        const auto secure = AccessibilityResult<QString>::of(u"AXSecureTextField"_qs);
        const auto late = AccessibilityResult<QString>::failed(AccessibilityError::cannotComplete);
        QTest::newRow("plain field") << field << none << InsertionOutcome::pasted << QString();
        QTest::newRow("password field")
            << field << secure << InsertionOutcome::secureField
            << u"🔒 [Editor|org.example.Editor] the focused field is a password field — nothing is pasted"_qs;
        const QString unanswered = u"🔒 [Editor|org.example.Editor] no answer in time whether the focused field is a "
                                   u"password field — nothing is pasted"_qs;
        QTest::newRow("password marking not read in time")
            << field << late << InsertionOutcome::secureFieldUnanswered << unanswered;
        QTest::newRow("focus not read in time")
            << AccessibilityResult<AccessibleElement>::failed(AccessibilityError::cannotComplete) << none
            << InsertionOutcome::secureFieldUnanswered << unanswered;
    }

    void passwordFieldsGetNoPaste()
    {
        QFETCH(AccessibilityResult<AccessibleElement>, focus);
        QFETCH(AccessibilityResult<QString>, subrole);
        QFETCH(InsertionOutcome, outcome);
        QFETCH(QString, logLine);
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        const AccessibleElement field = f.focusField(QString(), 0);
        f.accessibility.update(field, [&](auto& field) { field.subrole = subrole; });
        if (focus.hasValue())
            focus.value = field;
        f.accessibility.setFocused(appPid, {focus});
        LogCapture log;
        QCOMPARE(f.insert(u"hunter two"_qs), outcome);
        const bool pasted = outcome == InsertionOutcome::pasted;
        QCOMPARE(
            f.accessibility.field(field).value.value, std::optional<QString>(pasted ? u"hunter two"_qs : QString()));
        QCOMPARE(f.keys.posted().isEmpty(), !pasted);
        QCOMPARE(f.pasteboard.changeCount() == 1, !pasted);
        QCOMPARE(f.mainQueue.delayedCount() == 0, !pasted);
        if (!pasted)
            QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(u'\n')));
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
    }

    // One space keeps a dictation from running into the text before the caret, read through
    // accessibility; where it cannot be read, nothing is added.
    void spaceBeforeTheDictation_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<qint64>("caret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pasted");
        const QString quick = u"The quick"_qs;
        QTest::newRow("start of field") << std::optional<QString>(QString()) << qint64(0) << quick << quick;
        QTest::newRow("start of a line") << std::optional<QString>(u"Hi\n"_qs) << qint64(3) << quick << quick;
        QTest::newRow("after \"man.\"") << std::optional<QString>(u"young man."_qs) << qint64(10) << quick
                                        << u" The quick"_qs;
        QTest::newRow("after a space") << std::optional<QString>(u"young man. "_qs) << qint64(11) << quick << quick;
        QTest::newRow("after \"(\"") << std::optional<QString>(u"see ("_qs) << qint64(5) << quick << quick;
        QTest::newRow("after an opening quote") << std::optional<QString>(u"“"_qs) << qint64(1) << quick << quick;
        QTest::newRow("inside a word") << std::optional<QString>(u"Helloworld"_qs) << qint64(5) << quick
                                       << u" The quick"_qs;
        QTest::newRow("after an emoji") << std::optional<QString>(u"ok 🙂"_qs) << qint64(5) << quick
                                        << u" The quick"_qs;
        QTest::newRow("text starts with a comma")
            << std::optional<QString>(u"man"_qs) << qint64(3) << u", then"_qs << u", then"_qs;
        QTest::newRow("text starts with a space")
            << std::optional<QString>(u"man."_qs) << qint64(4) << u" The"_qs << u" The"_qs;
        QTest::newRow("unreadable") << std::optional<QString>() << qint64(4) << quick << quick;
    }

    void spaceBeforeTheDictation()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(qint64, caret);
        QFETCH(QString, text);
        QFETCH(QString, pasted);
        Fixture f;
        const AccessibleElement field = f.focusField(value.value_or(u"man."_qs), caret);
        if (!value)
            f.accessibility.update(
                field, [](auto& field) { field.value = FakeFocusAccessibility::unsupported<QString>(); });
        std::optional<QString> read;
        f.keys.onPost = [&](PasteChord) { read = f.pasteboard.string(); };
        f.insert(text);
        QCOMPARE(read, std::optional<QString>(pasted));
    }

    // The dictation's space and first letter follow the text before the caret, or before the
    // selection it replaces, where the style writes sentence capitals; words with capitals of
    // their own keep them, and where the sentence cannot be told the text stays as it came.
    void firstLetterFollowsTheCaret_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("caret");
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("followCase");
        QTest::addColumn<QString>("pasted");
        const auto row = [](const char* name, const QString& value, qint64 caret, const QString& text,
                             const QString& pasted, qint64 selected = 0, bool followCase = true) {
            QTest::newRow(name) << value << caret << selected << text << followCase << pasted;
        };
        row("over a selection mid-sentence", u"KEEP SELECTED OLD"_qs, 5, u"Open the window"_qs, u"open the window"_qs,
            8);
        row("after a comma", u"Dear Sam,"_qs, 9, u"Thanks for"_qs, u" thanks for"_qs);
        row("after a comma and a space", u"Dear Sam, "_qs, 10, u"Thanks for"_qs, u"thanks for"_qs);
        row("after a semicolon", u"one;"_qs, 4, u"Two"_qs, u" two"_qs);
        row("after a dash", u"wait — "_qs, 7, u"Then go"_qs, u"then go"_qs);
        row("inside a word", u"Helloworld"_qs, 5, u"There"_qs, u" there"_qs);
        row("after a number", u"page 3 "_qs, 7, u"And more"_qs, u"and more"_qs);
        row("after a closing bracket", u"(see above) "_qs, 12, u"It works"_qs, u"it works"_qs);
        row("into an open bracket", u"a word ("_qs, 8, u"See above"_qs, u"see above"_qs);
        row("text opens with a quote", u"he said "_qs, 8, u"“Hello there”"_qs, u"“hello there”"_qs);
        row("after a sentence's end", u"Done."_qs, 5, u"next step"_qs, u" Next step"_qs);
        row("after a question in quotes", u"He asked “why?” "_qs, 16, u"then"_qs, u"Then"_qs);
        row("start of the field", QString(), 0, u"hello"_qs, u"Hello"_qs);
        row("start of a line", u"Dear Sam,\n"_qs, 10, u"thanks"_qs, u"Thanks"_qs);
        row("text opens a line of its own", u"Dear Sam,"_qs, 9, u"\nThanks"_qs, u"\nThanks"_qs);
        row("the pronoun I", u"yes, "_qs, 5, u"I think so"_qs, u"I think so"_qs);
        row("I with an apostrophe", u"and "_qs, 4, u"I'm sure"_qs, u"I'm sure"_qs);
        row("the article A", u"it is "_qs, 6, u"A test"_qs, u"a test"_qs);
        row("an acronym", u"the "_qs, 4, u"NASA team"_qs, u"NASA team"_qs);
        row("an abbreviation with dots", u"in the "_qs, 7, u"U.S. market"_qs, u"U.S. market"_qs);
        row("a name with an inner capital", u"at "_qs, 3, u"McDonald's"_qs, u"McDonald's"_qs);
        row("after an emoji", u"ok 🙂 "_qs, 6, u"Next"_qs, u"Next"_qs);
        row("after a colon", u"Note: "_qs, 6, u"Bring water"_qs, u"Bring water"_qs);
        row("text starts with a digit", u"Dear Sam, "_qs, 10, u"3 apples"_qs, u"3 apples"_qs);
        row("style without sentence capitals", u"Dear Sam,"_qs, 9, u"Thanks"_qs, u" Thanks"_qs, 0, false);
    }

    void firstLetterFollowsTheCaret()
    {
        QFETCH(QString, value);
        QFETCH(qint64, caret);
        QFETCH(qint64, selected);
        QFETCH(QString, text);
        QFETCH(bool, followCase);
        QFETCH(QString, pasted);
        Fixture f;
        const AccessibleElement field = f.focusField(value, caret);
        f.accessibility.update(field, [&](auto& field) { field.selection.value = TextRange {caret, selected}; });
        QCOMPARE(f.pastedText(text, TextInserter::Hints {followCase, std::nullopt}), std::optional<QString>(pasted));
    }

    // A field that answers slowly: the look while the key was held stands in for the look
    // before the key, which the paste cannot wait for. The look nearest the paste that saw the
    // text before the caret wins, and only for the field that still has the focus.
    void slowFieldKeepsItsSeam_data()
    {
        QTest::addColumn<bool>("lookAhead");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("look while the key was held") << true << QString() << u" thanks for"_qs;
        QTest::newRow("no look while the key was held") << false << QString() << u"Thanks for"_qs;
        QTest::newRow("the field answers in time again: its look before the key wins")
            << true << u"quick"_qs << u" Thanks for"_qs;
        QTest::newRow("another field has the focus since") << true << u"refocused"_qs << u"Thanks for"_qs;
    }

    void slowFieldKeepsItsSeam()
    {
        QFETCH(bool, lookAhead);
        QFETCH(QString, change);
        QFETCH(QString, pasted);
        Fixture f;
        const AccessibleElement field = f.focusField(u"Dear Sam,"_qs, 9);
        f.slowDown(field, 0.15);
        TextInserter::Hints hints {true, std::nullopt};
        if (lookAhead) {
            hints.earlierReading = f.lookAhead();
            QVERIFY(hints.earlierReading);
            QCOMPARE(hints.earlierReading->wait().before, std::optional<QString>(u"Dear Sam,"_qs));
        }
        if (change == u"quick"_qs) {
            f.accessibility.update(field, [](FakeFocusAccessibility::Field& f) {
                f.latency = 0.0;
                f.value.value = u"Done."_qs;
                f.selection.value = TextRange {5, 0};
            });
        }
        if (change == u"refocused"_qs)
            f.slowDown(f.focusField(u"Other,"_qs, 6), 0.15);
        QCOMPARE(f.pastedText(u"Thanks for"_qs, hints), std::optional<QString>(pasted));
    }

    // Waking an application's tree switches the desktop's accessibility on, and with it this
    // program sets up its shortcuts again: the look while the key is held never does, the
    // paste after the release still does.
    void lookWhileTheKeyIsHeldWakesNoTree()
    {
        Fixture f;
        f.accessibility.setWakeAnswer(AccessibilityError::success);
        const std::optional<Task<CaretReading>> look = f.lookAhead();
        QVERIFY(look);
        QVERIFY(!look->wait().before);
        QCOMPARE(f.accessibility.wakeAttempts(), 0);
        f.insert(u"there"_qs);
        QCOMPARE(f.accessibility.wakeAttempts(), 1);
        // The diagnostic after the paste without a focused element uses the fixture until it ends.
        QVERIFY(f.serve([&] { return f.tasks.runningCount() == 0; }));
    }

    // A terminal whose screen cannot be read goes by this program's own last paste into it:
    // no whitespace at its end, one space before the next. A screen that can be read, a paste
    // that did not arrive, or another terminal leave no such record to go by.
    void terminalSeams_data()
    {
        // Earlier pastes into the terminal; one marked "!" is not read.
        QTest::addColumn<QStringList>("earlier");
        // "screen": the terminal shows its text (and never echoes), "blank screen" nothing
        // before its caret; "other": another terminal.
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("pasted");
        QTest::newRow("second dictation") << QStringList {u"echo hi"_qs} << QString() << u" ls"_qs;
        QTest::newRow("third dictation") << QStringList {u"echo "_qs, u"hi"_qs} << QString() << u" ls"_qs;
        QTest::newRow("the last ended with a space") << QStringList {u"echo hi "_qs} << QString() << u"ls"_qs;
        QTest::newRow("the last did not arrive") << QStringList {u"echo hi"_qs, u"!pwd"_qs} << QString() << u"ls"_qs;
        QTest::newRow("another terminal") << QStringList {u"echo hi"_qs} << u"other"_qs << u"ls"_qs;
        QTest::newRow("its screen shows the caret after a prompt")
            << QStringList {u"echo hi"_qs} << u"screen"_qs << u"ls"_qs;
        QTest::newRow("its screen shows nothing before the caret")
            << QStringList {u"echo hi"_qs} << u"blank screen"_qs << u" ls"_qs;
    }

    void terminalSeams()
    {
        QFETCH(QStringList, earlier);
        QFETCH(QString, terminal);
        QFETCH(QString, pasted);
        Fixture f(u"debian-xterm"_qs, u"XTerm"_qs, true);
        LogCapture log;
        if (terminal == u"screen"_qs)
            f.focusField(u"$ "_qs, 2);
        if (terminal == u"blank screen"_qs)
            f.focusField(u"\n\n"_qs, 0);
        // xterm pastes the primary selection.
        for (const QString& paste : earlier) {
            const bool lost = paste.startsWith(u'!');
            f.keys.onPost = [&f, lost](PasteChord) {
                if (!lost)
                    f.primary.string();
            };
            QCOMPARE(f.insert(lost ? paste.mid(1) : paste),
                lost ? InsertionOutcome::targetUnchanged : InsertionOutcome::pasted);
        }
        if (terminal == u"other"_qs)
            f.workspace.setFrontmost(ApplicationInfo {
                u"debian-xterm"_qs, u"XTerm"_qs, appPid + 1, std::optional<QString>(u"XTerm"_qs), true});
        std::optional<QString> read;
        f.keys.onPost = [&](PasteChord) { read = f.primary.string(); };
        QCOMPARE(f.insert(u"ls"_qs), InsertionOutcome::pasted);
        QCOMPARE(read, std::optional<QString>(pasted));
        // The diagnostic after each paste without a focused element uses the fixture until it logs.
        const qsizetype blind = terminal.endsWith(u"screen"_qs) ? 0 : earlier.size() + 1;
        QVERIFY(f.serve([&] {
            return log.lines()
                       .filter(QRegularExpression(u"🔎 (blind paste unverifiable|unaimed paste|aim recovered)"_qs))
                       .size()
                >= blind;
        }));
    }

    // A terminal, as its desktop entry calls it, whatever its name.
    void terminalsGetCtrlShiftV()
    {
        Fixture f(u"org.example.Term"_qs, std::nullopt, true);
        f.focusField(u"$ "_qs, 2);
        QCOMPARE(f.insert(u"ls"_qs), InsertionOutcome::pasted);
        QCOMPARE(f.keys.posted(), QList<PasteChord> {PasteChord::ctrlShiftV});
    }

    void unaimedPasteIsPromised()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        LogCapture log;
        f.keys.onPost = [&](PasteChord) {
            QVERIFY(f.pasteboard.holdsPromise());
            f.clock.advance(0.012);
            QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"there "_qs));
        };
        QCOMPARE(f.insert(u"there "_qs), InsertionOutcome::unconfirmed);
        f.mainQueue.advance(restoreAfter + 0.01);
        // Counted from the clipboard write, so the key delay is part of it.
        QVERIFY(log.contains(u"mirvane: 📎 clipboard read 42ms after Ctrl+V [Editor|org.example.Editor] — 6 characters "
                             u"were taken by something"_qs));
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
        // The diagnostic reads this program's focus window on the main queue.
        QVERIFY(f.serve([&] { return log.contains(u"🔎 blind paste unverifiable [Editor|org.example.Editor]"_qs); }));
    }

    // The restore is armed with the write: a paste that cannot be sent still gives the
    // user's clipboard back.
    void failedKeyEventsStillRestore()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        f.focusField(u"Hello world"_qs, 6);
        f.keys.succeeds = false;
        Task<InsertionOutcome> task = f.start(u"there "_qs);
        QVERIFY_THROWS_EXCEPTION(ClipboardPasteInserter::InsertError, task.wait());
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"there "_qs));
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
    }

    void cancelledAfterTheWriteStillRestores()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        const AccessibleElement field = f.focusField(u"Hello world"_qs, 6);
        std::optional<Task<InsertionOutcome>> running;
        std::mutex mutex;
        // Cancelled while the verifier takes its snapshot, just before the clipboard is written.
        f.accessibility.onValueRead([&](const AccessibleElement&, int) {
            std::lock_guard lock(mutex);
            if (running)
                running->cancel();
        });
        {
            std::lock_guard lock(mutex);
            running = Task<InsertionOutcome>::start(f.tasks, [&] { return f.inserter.insert(u"there "_qs); });
        }
        f.serve([&] { return running->isFinished(); });
        QVERIFY_THROWS_EXCEPTION(CancelledError, running->wait());
        QVERIFY(f.keys.posted().isEmpty());
        QCOMPARE(f.accessibility.field(field).value.value, std::optional<QString>(u"Hello world"_qs));
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
    }

    // Our own window answers accessibility on the main thread and reads its own clipboard
    // unseen, so only our widget tells whether the paste landed there.
    void ownWindowIsJudgedByItsWidget_data()
    {
        QTest::addColumn<std::optional<QString>>("field");
        QTest::addColumn<bool>("takesThePaste");
        QTest::addColumn<InsertionOutcome>("outcome");
        QTest::newRow("field takes it") << std::optional<QString>(u"Try it: "_qs) << true << InsertionOutcome::pasted;
        QTest::newRow("field ignores the key")
            << std::optional<QString>(u"Try it: "_qs) << false << InsertionOutcome::targetUnchanged;
        QTest::newRow("no text field of ours")
            << std::optional<QString>() << false << InsertionOutcome::noEditableField;
    }

    void ownWindowIsJudgedByItsWidget()
    {
        QFETCH(std::optional<QString>, field);
        QFETCH(bool, takesThePaste);
        QFETCH(InsertionOutcome, outcome);
        Fixture f;
        f.workspace.setFrontmost(
            ApplicationInfo {u"mirvane"_qs, u"Mirvane"_qs, QCoreApplication::applicationPid(), std::nullopt});
        // Accessibility would call it a text field that never changes; it must not be asked.
        f.focusSilentField(u"AXTextArea"_qs);
        f.ownField.current = field;
        f.keys.onPost = [&](PasteChord) {
            if (takesThePaste)
                f.ownField.current = *f.ownField.current + f.pasteboard.string().value_or(QString());
        };
        QCOMPARE(f.insert(u"mirvane is ready"_qs), outcome);
        QCOMPARE(f.keys.posted().isEmpty(), outcome == InsertionOutcome::noEditableField);
        if (takesThePaste)
            QCOMPARE(f.ownField.current, std::optional<QString>(u"Try it: mirvane is ready"_qs));
    }

    // Only the field shows a delivery: a read of the clipboard after the key proves nothing (a
    // read-only view reads it too, and so does a program polling the clipboard), so a read
    // paste that nothing shows arriving is offered for copying. A terminal's read is its
    // paste, even when its screen shows nothing new.
    void deliveryNeedsEvidence_data()
    {
        QTest::addColumn<QString>("desktopId");
        QTest::addColumn<QString>("windowClass");
        // Its desktop entry calls it a terminal emulator.
        QTest::addColumn<bool>("terminal");
        // "" for an application that reports no focused element.
        QTest::addColumn<QString>("role");
        // "none", "manager" (a clipboard manager's copy at the write), "target", "target primary".
        QTest::addColumn<QString>("reader");
        QTest::addColumn<PasteChord>("chord");
        QTest::addColumn<InsertionOutcome>("outcome");

        const QString editor = u"org.example.Editor"_qs;
        QTest::newRow("no focus, target reads") << editor << QString() << false << QString() << u"target"_qs
                                                << PasteChord::ctrlV << InsertionOutcome::unconfirmed;
        QTest::newRow("no focus, nothing reads") << editor << QString() << false << QString() << u"none"_qs
                                                 << PasteChord::ctrlV << InsertionOutcome::targetUnchanged;
        QTest::newRow("no focus, only a clipboard manager reads")
            << editor << QString() << false << QString() << u"manager"_qs << PasteChord::ctrlV
            << InsertionOutcome::targetUnchanged;
        QTest::newRow("terminal screen unchanged, terminal reads")
            << u"xfce4-terminal"_qs << QString() << true << u"AXTerminal"_qs << u"target"_qs << PasteChord::ctrlShiftV
            << InsertionOutcome::pasted;
        QTest::newRow("terminal screen unchanged, nothing reads")
            << u"xfce4-terminal"_qs << QString() << true << u"AXTerminal"_qs << u"none"_qs << PasteChord::ctrlShiftV
            << InsertionOutcome::targetUnchanged;
        // A terminal on no accessibility bus, named by its entry.
        QTest::newRow("terminal without a focused element")
            << u"foot"_qs << u"foot"_qs << true << QString() << u"target"_qs << PasteChord::ctrlShiftV
            << InsertionOutcome::pasted;
        // Without an entry that says so, the accessibility bus may: the focused element is a
        // terminal.
        QTest::newRow("terminal by its focused element's role")
            << u"?"_qs << u"Alacritty"_qs << false << u"AXTerminal"_qs << u"target"_qs << PasteChord::ctrlShiftV
            << InsertionOutcome::pasted;
        QTest::newRow("xterm reads the primary selection")
            << u"?"_qs << u"XTerm"_qs << false << QString() << u"target primary"_qs << PasteChord::shiftInsert
            << InsertionOutcome::pasted;
        QTest::newRow("xterm, nothing reads") << u"debian-xterm"_qs << u"XTerm"_qs << true << QString() << u"none"_qs
                                              << PasteChord::shiftInsert << InsertionOutcome::targetUnchanged;
        // Neither a desktop entry nor the accessibility bus tells what it is: the chord that
        // fields and terminals alike paste with, the text in both selections; its read proves
        // nothing, as for any program not known to be a terminal.
        QTest::newRow("unknown program reads the primary selection")
            << u"?"_qs << QString() << false << QString() << u"target primary"_qs << PasteChord::shiftInsert
            << InsertionOutcome::unconfirmed;
        QTest::newRow("unknown program reads the clipboard")
            << u"?"_qs << QString() << false << QString() << u"target"_qs << PasteChord::shiftInsert
            << InsertionOutcome::unconfirmed;
        // An editor whose field proves unchanged is not overruled by a read.
        QTest::newRow("editor field unchanged although read")
            << editor << QString() << false << u"AXTextArea"_qs << u"target"_qs << PasteChord::ctrlV
            << InsertionOutcome::targetUnchanged;
    }

    void deliveryNeedsEvidence()
    {
        QFETCH(QString, desktopId);
        QFETCH(QString, windowClass);
        QFETCH(bool, terminal);
        QFETCH(QString, role);
        QFETCH(QString, reader);
        QFETCH(PasteChord, chord);
        QFETCH(InsertionOutcome, outcome);
        Fixture f(desktopId, windowClass.isEmpty() ? std::nullopt : std::optional<QString>(windowClass), terminal);
        f.pasteboard.setString(u"earlier"_qs, false);
        if (!role.isEmpty())
            f.focusSilentField(role);
        if (reader == u"manager"_qs)
            f.pasteboard.onPromise([&] { f.pasteboard.string(); });
        f.keys.onPost = [&](PasteChord) {
            if (reader == u"target"_qs)
                QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"ls -l"_qs));
            if (reader == u"target primary"_qs)
                QCOMPARE(f.primary.string(), std::optional<QString>(u"ls -l"_qs));
        };
        LogCapture log;
        QCOMPARE(f.insert(u"ls -l"_qs), outcome);
        QCOMPARE(f.keys.posted(), QList<PasteChord> {chord});
        if (outcome == InsertionOutcome::targetUnchanged && role.isEmpty())
            QVERIFY(log.contains(
                u"🔎 [Editor|%1] nothing read the 5 characters after %2"_qs.arg(desktopId, chordName(chord))));
        if (outcome == InsertionOutcome::unconfirmed)
            QVERIFY(log.contains(u"🔎 [Editor|%1] the clipboard was read after %2, but nothing shows the 5 characters "
                                 u"arrived"_qs.arg(desktopId, chordName(chord))));
        // The verdict line is the caller's; the inserter logs only its reasons.
        QVERIFY(!log.contains(u"📋"_qs));
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
        // The diagnostic after a paste without a focused element uses the fixture until it logs.
        if (role.isEmpty())
            QVERIFY(f.serve([&] { return log.contains(u"🔎 blind paste unverifiable"_qs); }));
    }

    void primarySelectionIsOwnedAndRestored()
    {
        Fixture f(u"?"_qs, u"URxvt"_qs);
        f.pasteboard.setString(u"earlier"_qs, false);
        f.primary.setString(u"selected earlier"_qs, false);
        f.keys.onPost = [&](PasteChord) { f.primary.string(); };
        LogCapture log;
        QCOMPARE(f.insert(u"echo hi"_qs), InsertionOutcome::pasted);
        QVERIFY(f.primary.holdsPromise());
        QVERIFY(f.pasteboard.holdsPromise());
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.primary.string(), std::optional<QString>(u"selected earlier"_qs));
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
        QVERIFY(f.serve([&] { return log.contains(u"🔎 blind paste unverifiable"_qs); }));
    }

    // An application that answers too slowly for the budget: the key still goes out, and
    // without a snapshot to judge by, the target's read alone does not pass for delivery;
    // the text at the field's caret afterwards does.
    void slowAccessibilityStillPastesWithinTheBudget_data()
    {
        QTest::addColumn<bool>("arrives");
        QTest::addColumn<InsertionOutcome>("outcome");
        QTest::newRow("the text arrives") << true << InsertionOutcome::pasted;
        QTest::newRow("only the clipboard is read") << false << InsertionOutcome::unconfirmed;
    }
    void slowAccessibilityStillPastesWithinTheBudget()
    {
        QFETCH(bool, arrives);
        QFETCH(InsertionOutcome, outcome);
        Fixture f;
        f.focusField(u"Hello world"_qs, 6);
        if (!arrives)
            f.keys.onPost = [&](PasteChord) { f.pasteboard.string(); };
        f.accessibility.onValueRead([&](const AccessibleElement&, int number) {
            if (number == 1)
                f.clock.advance(FocusInspector::inspectionBudget * 2);
        });
        LogCapture log;
        QCOMPARE(f.insert(u"there "_qs), outcome);
        QCOMPARE(f.keys.posted().size(), qsizetype(1));
        QVERIFY(!log.contains(u"unchanged after paste"_qs));
    }
};

QTEST_GUILESS_MAIN(TestClipboardPasteInserter)
#include "TestClipboardPasteInserter.moc"
