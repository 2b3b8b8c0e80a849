#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Engine/Insertion/PasteKeySender.h"
#include "Fakes/FakeFocusAccessibility.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"

#include <QTest>

#include <functional>
#include <vector>

namespace {

constexpr qint64 appPid = 4242;
// From the clipboard write to the restore.
constexpr double restoreAfter
    = ClipboardPasteInserter::keyDelay + ClipboardPasteInserter::verdictDelay + ClipboardPasteInserter::restoreDelay;

class FakePasteKeySender final : public PasteKeySender
{
public:
    bool post(PasteChord chord) override
    {
        chords.push_back(chord);
        if (onPost)
            onPost();
        return succeeds;
    }

    std::vector<PasteChord> chords;
    std::function<void()> onPost;
    bool succeeds = true;
};

struct Fixture
{
    FakeFocusAccessibility accessibility;
    FakeWorkspace workspace;
    ManualMainQueue mainQueue;
    ManualClock clock;
    FocusLedgers ledgers;
    FakePasteboard pasteboard;
    FakePasteKeySender keys;
    TaskScope tasks;
    FocusInspector focus {accessibility, workspace, mainQueue, clock, ledgers};
    PasteDeliveryVerifier verifier {accessibility, clock};
    CorrectionProbe probe {accessibility, clock, tasks, false};
    ClipboardPasteInserter inserter {focus, verifier, probe, pasteboard, keys, mainQueue, tasks, clock};

    explicit Fixture(const QString& desktopId = QStringLiteral("org.example.Editor"))
    {
        workspace.setFrontmost(ApplicationInfo {desktopId, QStringLiteral("Editor"), appPid});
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
        keys.onPost = [this, field] {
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
    Task<InsertionOutcome> start(const QString& text)
    {
        Task<InsertionOutcome> task
            = Task<InsertionOutcome>::start(tasks, [this, text] { return inserter.insert(text); });
        serve([&] { return task.isFinished(); });
        return task;
    }
    InsertionOutcome insert(const QString& text) { return start(text).wait(); }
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
        QVERIFY(f.keys.chords.empty());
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
        QVERIFY(f.keys.chords.empty());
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
        QCOMPARE(f.keys.chords, std::vector<PasteChord> {PasteChord::ctrlV});
        QVERIFY(!f.pasteboard.lastWriteWasSecret());

        f.mainQueue.advance(restoreAfter - 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"there "_qs));
        f.mainQueue.advance(0.02);
        QCOMPARE(f.pasteboard.string(), earlier);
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

    void passwordFieldTextIsMarkedSecret()
    {
        Fixture f;
        const AccessibleElement field = f.focusField(QString(), 0);
        f.accessibility.update(
            field, [](auto& field) { field.subrole = AccessibilityResult<QString>::of(u"AXSecureTextField"_qs); });
        LogCapture log;
        QCOMPARE(f.insert(u"hunter2"_qs), InsertionOutcome::pasted);
        QVERIFY(f.pasteboard.lastWriteWasSecret());
        QVERIFY(log.contains(u"📋 pasted 7 characters — no reliable AX verdict to check it against"_qs));
    }

    void terminalsGetCtrlShiftV()
    {
        Fixture f(u"org.gnome.Terminal"_qs);
        f.focusField(u"$ "_qs, 2);
        QCOMPARE(f.insert(u"ls"_qs), InsertionOutcome::pasted);
        QCOMPARE(f.keys.chords, std::vector<PasteChord> {PasteChord::ctrlShiftV});
    }

    void unaimedPasteIsPromised()
    {
        Fixture f;
        f.pasteboard.setString(u"earlier"_qs, false);
        LogCapture log;
        f.keys.onPost = [&] {
            QVERIFY(f.pasteboard.holdsPromise());
            f.clock.advance(0.012);
            QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"there "_qs));
        };
        QCOMPARE(f.insert(u"there "_qs), InsertionOutcome::pasted);
        QVERIFY(log.contains(u"📋 pasted 6 characters — no reliable AX verdict to check it against"_qs));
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
        QVERIFY(f.keys.chords.empty());
        QCOMPARE(f.accessibility.field(field).value.value, std::optional<QString>(u"Hello world"_qs));
        f.mainQueue.advance(restoreAfter + 0.01);
        QCOMPARE(f.pasteboard.string(), std::optional<QString>(u"earlier"_qs));
    }
};

QTEST_GUILESS_MAIN(TestClipboardPasteInserter)
#include "TestClipboardPasteInserter.moc"
