/*
 * Drives the paste path end to end against a second process that holds real Qt widgets. The tests
 * set up that process with short text commands through m_target.ask, call insert on the stack in
 * this process, and then ask the target what its field and the clipboard hold. Putting the old
 * clipboard back is left to a delayed item on the main queue, so the queue is wrapped in one that
 * counts finished items, and a test waits for the count to rise before it looks at the clipboard.
 * The target, the queue and the stack are shared by all tests, which is why the pasting tests wait
 * for their own delayed item before they end.
 */
#include "Platform/Foundation/QtMainQueue.h"
#include "support/DesktopPasteStack.h"
#include "support/DesktopTestMain.h"
#include "support/PasteTargetProcess.h"

#include <QDeadlineTimer>
#include <QTest>

#include <atomic>
#include <memory>

#include <signal.h>

namespace {

// The application's main queue, which counts the delayed items that have run.
class ObservedMainQueue final : public MainQueue
{
public:
    // Posted items are passed on uncounted; only items from after() raise the counter.
    void post(std::function<void()> fn) override { m_queue.post(std::move(fn)); }
    WorkItem after(double seconds, std::function<void()> fn) override
    {
        // The counter goes up after fn has returned, so a test that sees the new count knows the
        // work itself is done. The item keeps a plain this pointer and must not run once this
        // object is gone.
        return m_queue.after(seconds, [this, fn = std::move(fn)] {
            fn();
            ++m_fired;
        });
    }
    bool isMainThread() const override { return m_queue.isMainThread(); }

    int fired() const { return m_fired; }

private:
    QtMainQueue m_queue;
    std::atomic<int> m_fired = 0;
};

} // namespace

class TestPasteIntoQtField : public QObject
{
    Q_OBJECT

private:
    // Puts text on the clipboard from the target program and waits until this program has
    // seen the change.
    bool copyFromTarget(const QString& text)
    {
        // The count is read before the command goes out. Read afterwards, it could already include
        // the change, and the loop below would wait for a second one until the deadline.
        const qint64 before = m_paste->pasteboard.changeCount();
        if (m_target.ask(QStringLiteral("copy ") + text) != QLatin1String("ok"))
            return false;
        QDeadlineTimer deadline(10000);
        // The target's "ok" does not show that the change has reached this process, so the count
        // is polled for up to 10 seconds. qWait keeps the event loop running meanwhile, which a
        // plain sleep would not. Without this wait, a late change could be mistaken for one made
        // by insert.
        while (m_paste->pasteboard.changeCount() == before) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(5);
        }
        return true;
    }

    PasteTargetProcess m_target {QStringLiteral(MIRVANE_PASTE_TARGET_APP)};
    // Declared before m_paste, which is built on a reference to this queue: members are destroyed
    // in reverse order, so the stack goes first.
    std::unique_ptr<ObservedMainQueue> m_mainQueue;
    std::unique_ptr<DesktopPasteStack> m_paste;

private Q_SLOTS:
    void initTestCase()
    {
        m_mainQueue = std::make_unique<ObservedMainQueue>();
        m_paste = std::make_unique<DesktopPasteStack>(*m_mainQueue);
        // A failed check in initTestCase makes Qt Test skip all the test functions, so none runs
        // without a working stack and target.
        QVERIFY(m_paste->isAvailable());
        QVERIFY(m_target.start());
        // The tests act on whatever has the focus, so none may start before the target is the
        // frontmost application. value_or supplies a default ApplicationInfo while there is no
        // reading, and the polling goes on.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_paste->workspace.frontmostApplication().value_or(ApplicationInfo {}).pid == m_target.pid(), 10000);
    }

    void cleanupTestCase() { m_target.stop(); }

    void pastesIntoTheLineEditAndRestoresTheClipboard()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier")));
        // The number after the bar is the caret position: "Hello " has 6 characters, so "there "
        // lands between the two words and gives "Hello there world".
        QCOMPARE(m_target.ask(QStringLiteral("field Hello world|6")), QStringLiteral("ok"));
        // Taken before insert, because the delayed item may run as soon as the event loop turns
        // again.
        const int firedBefore = m_mainQueue->fired();
        QCOMPARE(m_paste->insert(QStringLiteral("there ")), InsertionOutcome::pasted);
        QCOMPARE(m_target.ask(QStringLiteral("text")), QStringLiteral("Hello there world"));
        // One paste leaves one delayed item. Waiting for it makes the clipboard check below
        // meaningful and keeps the item from running into the next test.
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        // The target is asked, not this process, so the answer is what another application would
        // get from the clipboard.
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier"));
    }

    void focusedButtonIsNoEditableField()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier2")));
        QCOMPARE(m_target.ask(QStringLiteral("field Hello world|6")), QStringLiteral("ok"));
        // The field is filled first and the focus then moves to the button, so an editable field
        // with a caret exists in the window but must not be chosen.
        QCOMPARE(m_target.ask(QStringLiteral("button")), QStringLiteral("ok"));
        const qint64 countBefore = m_paste->pasteboard.changeCount();
        QCOMPARE(m_paste->insert(QStringLiteral("there ")), InsertionOutcome::noEditableField);
        // An unchanged count is stronger than unchanged text: writing the clipboard and restoring
        // it would leave the same text but a higher count.
        QCOMPARE(m_paste->pasteboard.changeCount(), countBefore);
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier2"));
        QCOMPARE(m_target.ask(QStringLiteral("text")), QStringLiteral("Hello world"));
    }

    // A focused view that holds no text anywhere takes no paste, and the clipboard stays as it was.
    void focusedIconViewIsNoEditableField()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier6")));
        QCOMPARE(m_target.ask(QStringLiteral("icons")), QStringLiteral("ok"));
        const qint64 countBefore = m_paste->pasteboard.changeCount();
        QCOMPARE(m_paste->insert(QStringLiteral("there ")), InsertionOutcome::noEditableField);
        QCOMPARE(m_paste->pasteboard.changeCount(), countBefore);
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier6"));
    }

    // Every accessibility answer comes late: the paste still goes out, the text arrives and
    // the clipboard comes back; with no reading from before the paste, the text found at the
    // caret afterwards is what shows it arrived.
    void slowAccessibilityStillDelivers()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier7")));
        QCOMPARE(m_target.ask(QStringLiteral("field Hello world|6")), QStringLiteral("ok"));
        // Slowed only after the field is set up, so the delay is in force when insert reads the
        // field.
        QCOMPARE(m_target.ask(QStringLiteral("slow 120")), QStringLiteral("ok"));
        const int firedBefore = m_mainQueue->fired();
        QCOMPARE(m_paste->insert(QStringLiteral("there ")), InsertionOutcome::pasted);
        // The delay is lifted before the field and the clipboard are checked.
        QCOMPARE(m_target.ask(QStringLiteral("slow 0")), QStringLiteral("ok"));
        QCOMPARE(m_target.ask(QStringLiteral("text")), QStringLiteral("Hello there world"));
        // The restore must still be scheduled, once, when the readings were late.
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier7"));
    }

    // The space and the first letter follow the text before the caret or the selection. A
    // field that answers every question late gets them from the look taken while the key
    // was held, as the dictation takes it at the press.
    void seamFollowsTheCaret_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("slowMs");
        QTest::addColumn<QString>("dictated");
        QTest::addColumn<QString>("result");
        // Position 5 and length 8 select "SELECTED". The dictated text replaces it after "KEEP ",
        // which already ends in a space and is mid-sentence, so no space is added and "Open"
        // becomes "open".
        QTest::newRow("over a selection mid-sentence")
            << u"KEEP SELECTED OLD|5|8"_qs << 0 << u"Open the window"_qs << u"KEEP open the window OLD"_qs;
        // The caret stands right after "Hello", so a space is put in and "There" is lowered. The
        // full stop in the next row has the opposite effect on the letter: "next" becomes "Next".
        QTest::newRow("slow field, after a word") << u"Hello|5"_qs << 150 << u"There"_qs << u"Hello there"_qs;
        QTest::newRow("slow field, after a sentence") << u"Done.|5"_qs << 150 << u"next"_qs << u"Done. Next"_qs;
    }

    void seamFollowsTheCaret()
    {
        QFETCH(QString, field);
        QFETCH(int, slowMs);
        QFETCH(QString, dictated);
        QFETCH(QString, result);
        QVERIFY(copyFromTarget(QStringLiteral("earlier9")));
        QCOMPARE(m_target.ask(QStringLiteral("field ") + field), QStringLiteral("ok"));
        // The look is started while the target still answers at once. It has to be finished before
        // the delay is switched on, or it would be as late as the readings it stands in for.
        std::optional<Task<CaretReading>> look = m_paste->inserter.readAhead();
        QVERIFY(look);
        QTRY_VERIFY_WITH_TIMEOUT(look->isFinished(), 10000);
        // The look must hold the text before the caret; without it the slow rows would have
        // nothing to derive the space and the letter case from.
        QVERIFY(look->wait().before);
        QCOMPARE(m_target.ask(QStringLiteral("slow %1").arg(slowMs)), QStringLiteral("ok"));
        const int firedBefore = m_mainQueue->fired();
        const InsertionOutcome outcome = m_paste->insert(dictated, TextInserter::Hints {true, look});
        // The outcome is kept in a variable and compared only after the delay is lifted: a failing
        // QCOMPARE leaves the function at once and would leave the target slow for the tests that
        // follow.
        QCOMPARE(m_target.ask(QStringLiteral("slow 0")), QStringLiteral("ok"));
        QCOMPARE(outcome, InsertionOutcome::pasted);
        QCOMPARE(m_target.ask(QStringLiteral("text")), result);
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier9"));
    }

    void newerClipboardContentIsKept()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier3")));
        QCOMPARE(m_target.ask(QStringLiteral("field Hello world|6")), QStringLiteral("ok"));
        const int firedBefore = m_mainQueue->fired();
        QCOMPARE(m_paste->insert(QStringLiteral("there ")), InsertionOutcome::pasted);
        // This copy comes after the paste put its own text on the clipboard, so the clipboard no
        // longer holds what the restore expects to replace.
        QVERIFY(copyFromTarget(QStringLiteral("newer")));
        // The delayed item still runs, but has to leave the newer text alone. Checking before it
        // has run would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("newer"));
    }

    void fieldThatIgnoresThePasteIsUnchanged()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier5")));
        QCOMPARE(m_target.ask(QStringLiteral("readonly Hello world|6")), QStringLiteral("ok"));
        const int firedBefore = m_mainQueue->fired();
        // The field is read-only and stays as it was, which is reported as its own outcome and not
        // as pasted. The clipboard was still used, so the restore below is due as after a
        // successful paste.
        QCOMPARE(m_paste->insert(QStringLiteral("there ")), InsertionOutcome::targetUnchanged);
        QCOMPARE(m_target.ask(QStringLiteral("text")), QStringLiteral("Hello world"));
        QTRY_COMPARE_WITH_TIMEOUT(m_mainQueue->fired(), firedBefore + 1, 10000);
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier5"));
    }

    void editableFieldUnderAPoint()
    {
        // The target answers "x y". QStringList::value gives an empty string for a missing part
        // and toInt turns that into 0, so a malformed answer yields a wrong point instead of an
        // assertion.
        const auto point = [this](const QString& widget) {
            const QStringList xy = m_target.ask(QStringLiteral("where ") + widget).split(QLatin1Char(' '));
            return QPoint(xy.value(0).toInt(), xy.value(1).toInt());
        };
        QVERIFY(m_paste->focus.hasEditableField(point(QStringLiteral("field"))));
        QVERIFY(!m_paste->focus.hasEditableField(point(QStringLiteral("button"))));
    }

    // A password field takes no paste, and the clipboard is never written.
    void passwordFieldTakesNoPaste()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier4")));
        QCOMPARE(m_target.ask(QStringLiteral("password")), QStringLiteral("ok"));
        const qint64 countBefore = m_paste->pasteboard.changeCount();
        QCOMPARE(m_paste->insert(QStringLiteral("hunter2")), InsertionOutcome::secureField);
        QCOMPARE(m_paste->pasteboard.changeCount(), countBefore);
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier4"));
        QCOMPARE(m_target.ask(QStringLiteral("text")), QString());
    }

    // A password field of an application that does not answer (stopped, as a loaded machine
    // may hold it) takes no paste either: a read that fails is never taken for a plain field.
    void unansweringPasswordFieldTakesNoPaste()
    {
        QVERIFY(copyFromTarget(QStringLiteral("earlier8")));
        // This has to be answered before the process is stopped, since a stopped target cannot
        // reply to a command.
        QCOMPARE(m_target.ask(QStringLiteral("password")), QStringLiteral("ok"));
        const qint64 countBefore = m_paste->pasteboard.changeCount();
        // SIGSTOP cannot be caught or ignored, so the process freezes at once with its password
        // field still focused.
        QCOMPARE(::kill(pid_t(m_target.pid()), SIGSTOP), 0);
        const InsertionOutcome outcome = m_paste->insert(QStringLiteral("hunter2"));
        // The target is resumed before anything is compared. A failed check returns from the
        // function, and a target left stopped would answer none of the later commands.
        QCOMPARE(::kill(pid_t(m_target.pid()), SIGCONT), 0);
        QCOMPARE(outcome, InsertionOutcome::secureFieldUnanswered);
        QCOMPARE(m_paste->pasteboard.changeCount(), countBefore);
        // Asked once the target runs again, when input that had waited during the stop could show
        // up in the field.
        QCOMPARE(m_target.ask(QStringLiteral("text")), QString());
        QCOMPARE(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("earlier8"));
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestPasteIntoQtField)
#include "TestPasteIntoQtField.moc"
