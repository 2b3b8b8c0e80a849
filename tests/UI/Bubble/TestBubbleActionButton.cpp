/*
 * Checks when the small shelf button runs its handler and which colours, symbol and texts it
 * shows. The tests send mouse, enter and leave events straight to the button and read its state
 * after each step, so no real pointer is needed. Colours follow from the press, the hover, a tint
 * set from outside and a short flash, and the tests fix which of them wins.
 */
#include "UI/Bubble/BubbleActionButton.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QEnterEvent>
#include <QTest>

class TestBubbleActionButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The handler runs when the press is released over the button, never on the press itself.
    void firesOnReleaseOverIt_data()
    {
        QTest::addColumn<QPoint>("releaseAt");
        QTest::addColumn<int>("runs");

        QTest::newRow("released over it") << QPoint(10, 10) << 1;
        // Outside the 20 by 20 button but still within its 100 by 100 host.
        QTest::newRow("released outside") << QPoint(60, 60) << 0;
    }

    void firesOnReleaseOverIt()
    {
        QFETCH(QPoint, releaseAt);
        QFETCH(int, runs);
        QWidget host;
        host.resize(100, 100);
        int handled = 0;
        auto* button = new BubbleActionButton(
            QStringLiteral("xmark"), QStringLiteral("Remove note"), [&] { ++handled; }, &host);
        button->setGeometry(0, 0, 20, 20);
        host.show();
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(handled, 0);
        QCOMPARE(button->background(), QColor::fromRgbF(1, 1, 1, 0.16f));
        // A move with the left button held, as in a real drag, so that the button learns where the
        // pointer is before the release.
        QMouseEvent move(QEvent::MouseMove, QPointF(releaseAt), button->mapToGlobal(QPointF(releaseAt)), Qt::NoButton,
            Qt::LeftButton, {});
        QCoreApplication::sendEvent(button, &move);
        QTest::mouseRelease(button, Qt::LeftButton, {}, releaseAt);
        QCOMPARE(handled, runs);
        // The pressed background goes away wherever the release happens.
        QCOMPARE(button->background(), QColor(Qt::transparent));
    }

    void tintFollowsHoverAndOverride()
    {
        BubbleActionButton button(QStringLiteral("star"), QStringLiteral("Favorite"), [] {});
        button.setOverrideTint(BubbleTheme::accent());
        QCOMPARE(button.tint(), BubbleTheme::accent());
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(&button, &enter);
        // Hover wins over the tint set from outside, which comes back once the pointer leaves.
        QCOMPARE(button.tint(), QColor::fromRgbF(1, 1, 1, 0.94f));
        QCOMPARE(button.background(), BubbleTheme::controlHover());
        // A flash over a hovered button: the accent on the hover background.
        button.flashSymbol(QStringLiteral("checkmark"));
        QCOMPARE(button.tint(), BubbleTheme::accent());
        QCOMPARE(button.background(), BubbleTheme::controlHover());
        // The flash's symbol is what is shown; symbol(), read below, gives the one last set.
        QCOMPARE(button.shownSymbol(), QStringLiteral("checkmark"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        button.setSymbol(QStringLiteral("star.fill"), QStringLiteral("Unfavorite"));
        QCOMPARE(button.tint(), BubbleTheme::accent());
        QCOMPARE(button.symbol(), QStringLiteral("star.fill"));
        // setSymbol() changes the tool tip, while the accessible name stays as given to the
        // constructor.
        QCOMPARE(button.accessibleName(), QStringLiteral("Favorite"));
        QCOMPARE(button.toolTip(), QStringLiteral("Unfavorite"));
    }
};

QTEST_MAIN(TestBubbleActionButton)
#include "TestBubbleActionButton.moc"
