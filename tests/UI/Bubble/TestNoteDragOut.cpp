/*
 * Follows a note dropped outside the app, from the drop to the point where the note counts as used
 * up. The look-up asks which window is topmost at the drop point, then asks the accessibility bus
 * for a field there, and posts its decision to the main queue. A refused drop over a field leads
 * to a click and, after a delay, a paste: text through the inserter, images through the clipboard
 * and a key chord. The fakes record each step, and time moves only when a test advances the queue.
 */
#include "UI/Bubble/NoteDragOut.h"

#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Fakes/FakeFocusAccessibility.h"
#include "Fakes/FakePasteKeySender.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakePointerInjector.h"
#include "Fakes/FakeTextInserter.h"
#include "Fakes/FakeWindowStacking.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/TaskScope.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// The process and window that own the text field in the default setup; other values in the tables
// stand for someone else's window.
constexpr qint64 targetPid = 4242;
constexpr quint64 targetWindow = 0x600007;

BubbleNote textNote()
{
    BubbleNote note;
    note.id = QUuid::createUuid();
    note.text = QStringLiteral("dragged text");
    return note;
}

// An image note has empty text and a file name built from its id. The file is never created,
// because the tests hand the PNG bytes to the drop directly.
BubbleNote imageNote()
{
    BubbleNote note = textNote();
    note.text.clear();
    note.imageFileName = note.id.toString(QUuid::WithoutBraces).toLower() + QStringLiteral(".png");
    return note;
}

} // namespace

class TestNoteDragOut : public QObject
{
    Q_OBJECT

private:
    // Members are initialised in the order they are declared, and focus and dragOut take
    // references to the ones above them, so the order must be kept. dragOut comes last and is
    // therefore destroyed first.
    struct Fixture
    {
        FakeFocusAccessibility accessibility;
        FakeWorkspace workspace;
        ManualMainQueue mainQueue;
        ManualClock clock;
        FocusLedgers ledgers;
        FocusInspector focus {accessibility, workspace, mainQueue, clock, ledgers};
        FakeTextInserter inserter;
        FakePasteboard pasteboard;
        FakePasteKeySender keys;
        FakePointerInjector pointer;
        FakeWindowStacking stacking;
        TaskScope tasks;
        int consumed = 0;
        NoteDragOut dragOut {
            NoteDragOut::Services {focus, inserter, pasteboard, keys, pointer, stacking, mainQueue, tasks}};

        Fixture()
        {
            // By default the target's window is on top and a text field lies under the drop point,
            // so a refused drop leads to a click unless a test changes one of these.
            stacking.setHit({true, targetWindow, targetPid});
            setEditable(true);
        }

        // The target's text field under the drop point, or nothing to type into there.
        void setEditable(bool editable)
        {
            accessibility.setElementAtPoint(editable
                    ? AccessibilityResult<AccessibleElement>::of(
                        accessibility.add(FakeFocusAccessibility::textField(targetPid, QString(), {0, 0})))
                    : AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue));
        }

        // Drops and runs the decision that the look-up posts back; false when none came.
        [[nodiscard]] bool drop(const BubbleNote& note, bool accepted, const QByteArray& png = {})
        {
            // The last argument is the callback that reports the note as used up; counting its
            // calls would also reveal a double report.
            dragOut.dropEnded(note, png, QPoint(50, 60), accepted, [this] { ++consumed; });
            // The look-up finishes on its own time, so wait for its answer to be posted before
            // running the queue.
            if (!mainQueue.waitForPosted())
                return false;
            mainQueue.runPending();
            return true;
        }
    };

private Q_SLOTS:
    // Over a field, a target that took the drop used the note up; one that refused it gets a
    // click and a paste; away from any field nothing happens.
    void dropDecision_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<int>("consumed");
        QTest::addColumn<QString>("logged");
        // An empty text in the last column means that the log is not checked for that row.
        QTest::newRow("field took the drop") << true << true << 0 << 1 << "";
        QTest::newRow("field refused the drop") << true << false << 1 << 0 << "";
        QTest::newRow("no field, refused") << false << false << 0 << 0
                                           << "mirvane: 🫧 drop ended (operation=0) with no editable field under "
                                              "it — keeping note";
        QTest::newRow("no field, taken") << false << true << 0 << 0 << "drop ended (operation=1)";
    }

    void dropDecision()
    {
        QFETCH(bool, editable);
        QFETCH(bool, accepted);
        QFETCH(int, clicks);
        QFETCH(int, consumed);
        QFETCH(QString, logged);
        // Created before the fixture, so it is already listening when the fixture starts and
        // outlives it.
        LogCapture log;
        Fixture fixture;
        fixture.setEditable(editable);
        QVERIFY(fixture.drop(textNote(), accepted));
        QCOMPARE(fixture.pointer.clicks().size(), clicks);
        QCOMPARE(fixture.consumed, consumed);
        // Time has not been advanced, so even the row with a click must not have inserted text
        // yet.
        QVERIFY(fixture.inserter.inserted().isEmpty());
        if (!logged.isEmpty())
            QVERIFY(log.contains(logged));
    }

    // The accessibility bus has no stacking order: the topmost window at the drop point decides
    // whose field counts.
    void topmostWindowDecides_data()
    {
        // The last two columns say whether the accessibility bus is asked at all, and which
        // process the question is limited to.
        QTest::addColumn<WindowStacking::Hit>("top");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("askedBus");
        QTest::addColumn<std::optional<qint64>>("owner");
        const qint64 own = QCoreApplication::applicationPid();
        QTest::newRow("field's window on top")
            << WindowStacking::Hit {true, targetWindow, targetPid} << 1 << true << std::optional<qint64>(targetPid);
        // The bus is asked on behalf of process 777, but the field there belongs to 4242, so it
        // does not count.
        QTest::newRow("other window on top")
            << WindowStacking::Hit {true, 0x800001, 777} << 0 << true << std::optional<qint64>(777);
        // The app's own window on top settles the matter without asking the bus.
        QTest::newRow("own panel on top")
            << WindowStacking::Hit {true, 0x400001, own} << 0 << false << std::optional<qint64>();
        QTest::newRow("bare desktop") << WindowStacking::Hit {true, {}, {}} << 0 << false << std::optional<qint64>();
        // With no process known there is nothing to limit the question to, so the field that is
        // found is accepted.
        QTest::newRow("window without a process")
            << WindowStacking::Hit {true, targetWindow, {}} << 1 << true << std::optional<qint64>();
        // Unlike the bare desktop, this hit has its first flag unset: the stacking order is
        // unknown rather than empty. The look-up then goes ahead without an owner instead of
        // giving up.
        QTest::newRow("no window manager") << WindowStacking::Hit {} << 1 << true << std::optional<qint64>();
    }

    void topmostWindowDecides()
    {
        QFETCH(WindowStacking::Hit, top);
        QFETCH(int, clicks);
        QFETCH(bool, askedBus);
        QFETCH(std::optional<qint64>, owner);
        Fixture fixture;
        fixture.stacking.setHit(top);
        QVERIFY(fixture.drop(textNote(), false));
        // Asked exactly once, and at the drop point itself.
        QCOMPARE(fixture.stacking.asked(), QList<QPoint> {QPoint(50, 60)});
        QCOMPARE(fixture.pointer.clicks().size(), clicks);
        const auto owners = fixture.accessibility.pointOwners();
        QCOMPARE(int(owners.size()), askedBus ? 1 : 0);
        if (askedBus)
            QCOMPARE(owners.front(), owner);
    }

    // The text goes in 130 ms after the click; only a delivered paste uses the note up.
    void textPaste_data()
    {
        QTest::addColumn<InsertionOutcome>("outcome");
        QTest::addColumn<int>("consumed");
        QTest::newRow("pasted") << InsertionOutcome::pasted << 1;
        QTest::newRow("no field") << InsertionOutcome::noEditableField << 0;
        QTest::newRow("unchanged") << InsertionOutcome::targetUnchanged << 0;
    }

    void textPaste()
    {
        QFETCH(InsertionOutcome, outcome);
        QFETCH(int, consumed);
        Fixture fixture;
        fixture.inserter.outcome = outcome;
        QVERIFY(fixture.drop(textNote(), false));
        // 0.12 s is just short of the 0.13 s delay, so nothing may be inserted; the next 0.02 s
        // brings the total to 0.14 s and passes it.
        fixture.mainQueue.advance(0.12);
        QVERIFY(fixture.inserter.inserted().isEmpty());
        fixture.mainQueue.advance(0.02);
        // Passing the delay merely starts the insertion, which completes through the queue, so run
        // it until the text arrives.
        QVERIFY(fixture.mainQueue.runUntil([&] { return fixture.inserter.inserted().size() == 1; }));
        QCOMPARE(fixture.inserter.inserted().first(), QStringLiteral("dragged text"));
        // A success can be waited for, but a missing call cannot. The rows that expect 0 rely on
        // running the queue once more, to let a wrong call show itself.
        if (consumed)
            QVERIFY(fixture.mainQueue.runUntil([&] { return fixture.consumed == 1; }));
        fixture.mainQueue.runPending();
        QCOMPARE(fixture.consumed, consumed);
    }

    // Every format the clipboard held comes back once the paste is over, unless someone copied
    // meanwhile; the note stays either way.
    void imagePasteRestoresTheClipboard_data()
    {
        QTest::addColumn<bool>("otherCopy");
        QTest::newRow("untouched") << false;
        QTest::newRow("copied meanwhile") << true;
    }

    void imagePasteRestoresTheClipboard()
    {
        QFETCH(bool, otherCopy);
        Fixture fixture;
        // The frontmost application decides the paste chord, and the focused field set below lets
        // the paste go ahead after the click.
        fixture.workspace.setFrontmost(
            ApplicationInfo {QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"), targetPid, {}, true});
        fixture.accessibility.setFocused(
            targetPid, fixture.accessibility.add(FakeFocusAccessibility::textField(targetPid, QString(), {0, 0})));
        // Two formats, so that bringing back just the plain text would fail the comparison.
        const QMap<QString, QByteArray> before {{"text/plain", "kept"}, {"text/html", "<b>kept</b>"}};
        fixture.pasteboard.setContents(before);
        QMap<QString, QByteArray> duringPaste;
        // Copies the clipboard at the moment the keys are sent, since by the end of the test it
        // holds something else again.
        fixture.keys.onPost = [&](PasteChord) { duringPaste = fixture.pasteboard.contents(); };

        QVERIFY(fixture.drop(imageNote(), false, "PNGDATA"));
        fixture.mainQueue.advance(0.13);
        // The image must be on the clipboard before the clock moves on, because the key press
        // follows the write after a short pause of its own.
        QVERIFY(fixture.mainQueue.runUntil([&] { return fixture.pasteboard.contents() != before; }));
        fixture.mainQueue.advance(0.03);
        // With a terminal in front the chord is Ctrl+Shift+V.
        QCOMPARE(fixture.keys.posted(), QList<PasteChord> {PasteChord::ctrlShiftV});
        // The image replaces the old contents for the paste; the text formats are not offered
        // beside it.
        QCOMPARE(duringPaste, (QMap<QString, QByteArray> {{"image/png", "PNGDATA"}}));
        if (otherCopy)
            fixture.pasteboard.otherProgramWrites(QStringLiteral("new"));
        // Long enough for the restore to fall due. If another program has written meanwhile, its
        // copy must survive.
        fixture.mainQueue.advance(1.5);
        QCOMPARE(
            fixture.pasteboard.contents(), otherCopy ? (QMap<QString, QByteArray> {{"text/plain", "new"}}) : before);
        // Even though the keys were sent, an image paste does not report the note as used up,
        // unlike a delivered text paste.
        QCOMPARE(fixture.consumed, 0);
    }

    // The image paste looks at what has focus after the click, as the text paste does.
    void imagePasteNeedsAField()
    {
        LogCapture log;
        Fixture fixture;
        fixture.workspace.setFrontmost(
            ApplicationInfo {QStringLiteral("org.example.Viewer"), QStringLiteral("Viewer"), targetPid});
        // The drop point still has a field, so the click takes place, but focus then turns out to
        // be on a button.
        FakeFocusAccessibility::Field button;
        button.pid = targetPid;
        button.role = AccessibilityResult<QString>::of(QStringLiteral("AXButton"));
        fixture.accessibility.setFocused(targetPid, fixture.accessibility.add(button));
        fixture.pasteboard.setString(QStringLiteral("kept"), false);
        QVERIFY(fixture.drop(imageNote(), false, "PNGDATA"));
        fixture.mainQueue.advance(0.13);
        // The log line marks the point where the paste was given up; without it, the checks below
        // could pass merely by running too early.
        QVERIFY(fixture.mainQueue.runUntil([&] { return log.contains(QStringLiteral("image drop")); }));
        // Well past the paste and restore delays, so a late key press or clipboard write would be
        // caught.
        fixture.mainQueue.advance(2.0);
        QVERIFY(fixture.keys.posted().isEmpty());
        QCOMPARE(fixture.pasteboard.string(), QStringLiteral("kept"));
    }
};

QTEST_MAIN(TestNoteDragOut)
#include "TestNoteDragOut.moc"
