/*
 * Checks what the collapsed shelf's ball shows and how it tells a click from a drag. The label
 * comes from the badge if there is one and otherwise from the note count. A press, a move and a
 * release then either call onToggle or move the window that holds the ball.
 */
#include "UI/Bubble/BubbleBallView.h"

#include <QTest>
#include <QWidget>

class TestBubbleBallView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void label_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("tooltip");
        // Without notes there is no number to show, and the ball falls back to its icon.
        QTest::newRow("empty shelf") << 0 << false << "" << 15 << "Click to open notes · drag to move";
        QTest::newRow("seven notes") << 7 << false << "7" << 15 << "Click to open notes · drag to move";
        // The badge wins over the 7 notes and uses a smaller type. The tool tip joins both of its
        // texts: "25m", then "left of", then "Write · 2 running".
        QTest::newRow("badge over notes")
            << 7 << true << "25m" << 12 << "25m left of Write · 2 running · click to open";
    }

    void label()
    {
        QFETCH(int, count);
        QFETCH(bool, badge);
        QFETCH(QString, label);
        QFETCH(int, size);
        QFETCH(QString, tooltip);
        BubbleBallView ball;
        ball.setCount(count);
        if (badge)
            ball.setBadge(BubbleBallView::Badge {QStringLiteral("25m"), QStringLiteral("Write · 2 running")});
        ball.refresh();
        QCOMPARE(ball.labelText(), label);
        QCOMPARE(ball.labelPointSize(), size);
        QCOMPARE(ball.showsIcon(), label.isEmpty());
        QCOMPARE(ball.toolTip(), tooltip);
    }

    // A press and release that moved 3 px or less is a click; more moves the window instead.
    void clickOrDrag_data()
    {
        QTest::addColumn<QPoint>("moveBy");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("still") << QPoint(0, 0) << true;
        QTest::newRow("three pixels") << QPoint(3, 0) << true;
        // One pixel past the limit, and on the other axis, so that vertical movement is seen to
        // count as well.
        QTest::newRow("four pixels") << QPoint(0, 4) << false;
    }

    void clickOrDrag()
    {
        QFETCH(QPoint, moveBy);
        QFETCH(bool, toggles);
        QWidget window;
        window.resize(38, 38);
        window.move(200, 200);
        auto* ball = new BubbleBallView(&window);
        ball->setGeometry(0, 0, 38, 38);
        window.show();
        // The window's position is compared at the end, so it has to be on screen before the
        // press.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int toggled = 0;
        ball->onToggle = [&] { ++toggled; };
        const QPoint start(19, 19);
        QTest::mousePress(ball, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + moveBy), ball->mapToGlobal(QPointF(start + moveBy)),
            Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(ball, &move);
        QTest::mouseRelease(ball, Qt::LeftButton, {}, start + moveBy);
        QCOMPARE(toggled, toggles ? 1 : 0);
        // Either the toggle or the move happens, not both; how far the window went is not checked.
        QCOMPARE(window.pos() != QPoint(200, 200), !toggles);
    }
};

QTEST_MAIN(TestBubbleBallView)
#include "TestBubbleBallView.moc"
