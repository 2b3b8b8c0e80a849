/*
 * Checks that the keyboard is borrowed when an editor begins and handed back once, a short grace
 * after editing ends. Callbacks count borrows and returns, and a manual queue supplies the time,
 * so a test moves the clock itself instead of waiting.
 */
#include "UI/Kit/PanelFocusCoordinator.h"

#include "Fakes/ManualMainQueue.h"

#include <QTest>

class TestPanelFocusCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_borrows = 0;
        m_returns = 0;
        // The queue is shared by the tests and keeps its state, while each test gets a new
        // coordinator; the assignment destroys the previous one.
        m_coordinator = std::make_unique<PanelFocusCoordinator>(m_queue);
        m_coordinator->onBorrow = [this] { ++m_borrows; };
        m_coordinator->onReturn = [this] { ++m_returns; };
    }

    void handBackOnceAfterTheGrace()
    {
        m_coordinator->editorDidBegin();
        m_coordinator->editorDidEnd();
        // The return is still pending at 0.14 and has happened by 0.16, which brackets the grace.
        // The further second shows that it does not repeat.
        m_queue.advance(0.14);
        QCOMPARE(m_returns, 0);
        m_queue.advance(0.02);
        QCOMPARE(m_returns, 1);
        m_queue.advance(1);
        QCOMPARE(m_returns, 1);
        QCOMPARE(m_borrows, 1);
        QVERIFY(!m_coordinator->isBorrowed());
    }

    void focusMovingBetweenEditorsKeepsTheKeyboard()
    {
        m_coordinator->editorDidBegin();
        m_coordinator->editorDidEnd();
        m_queue.advance(0.1);
        // Begins 0.1 after the end, still within the grace, so the first borrow simply continues
        // and is not counted twice.
        m_coordinator->editorDidBegin();
        m_queue.advance(1);
        QCOMPARE(m_borrows, 1);
        QCOMPARE(m_returns, 0);
        QVERIFY(m_coordinator->isBorrowed());
    }

    void anUnmatchedEndStillHandsBack()
    {
        m_coordinator->editorDidBegin();
        m_coordinator->editorDidEnd();
        m_coordinator->editorDidEnd();
        // The extra end leaves the count at 0, not -1; a negative count would swallow the next
        // begin.
        QCOMPARE(m_coordinator->activeEditors(), 0);
        m_queue.advance(0.2);
        QCOMPARE(m_returns, 1);
    }

    // Two ends schedule two returns; a begin cancels only the latest, and the older one finds
    // an editor active and does nothing.
    void olderReturnsFindAnActiveEditor()
    {
        m_coordinator->editorDidBegin();
        m_coordinator->editorDidEnd();
        m_queue.advance(0.05);
        m_coordinator->editorDidEnd();
        m_coordinator->editorDidBegin();
        m_queue.advance(1);
        QCOMPARE(m_returns, 0);
        QCOMPARE(m_borrows, 1);
        m_coordinator->editorDidEnd();
        m_queue.advance(0.2);
        QCOMPARE(m_returns, 1);
    }

    void noReturnAfterTheCoordinatorIsGone()
    {
        m_coordinator->editorDidBegin();
        m_coordinator->editorDidEnd();
        // Destroyed while a return is pending. The queue still runs past the due time, and the
        // callback must not reach the dead object.
        m_coordinator.reset();
        m_queue.advance(1);
        QCOMPARE(m_returns, 0);
    }

private:
    // Declared before the coordinator, so it is destroyed after it.
    ManualMainQueue m_queue;
    std::unique_ptr<PanelFocusCoordinator> m_coordinator;
    int m_borrows = 0;
    int m_returns = 0;
};

QTEST_GUILESS_MAIN(TestPanelFocusCoordinator)
#include "TestPanelFocusCoordinator.moc"
