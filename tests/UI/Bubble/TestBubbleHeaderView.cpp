/*
 * Drives a BubbleHeaderView through its public interface and checks its layout, clicks, dragging
 * and painting. Each test builds a header of its own on the stack, so no state passes between
 * tests and they can run in any order. Clicks are followed in two stages: the header reports the
 * wanted tab through onSelectTab, and the look changes only once setCurrentTab is called. The last
 * test also hands the painted header to keepShot.
 */
#include "UI/Bubble/BubbleHeaderView.h"

#include "BubbleShots.h"
#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleTabToggle.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Bubble/BubbleTitleButton.h"

#include <QPushButton>
#include <QTest>

namespace {

// Reads the dynamic property "active". A button on which it was never set yields an invalid
// QVariant, which toBool() turns into false, so such a button counts as inactive.
bool isActive(const QPushButton& button)
{
    return button.property("active").toBool();
}

} // namespace

class TestBubbleHeaderView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSwitchShowsOnlyWhenAskedAndSitsLeftOfPutAway()
    {
        BubbleHeaderView header;
        header.resize(700, 42);
        header.show();
        QVERIFY(header.tabToggle().isHidden());
        header.setShowsTabs(true);
        QVERIFY(!header.tabToggle().isHidden());
        // The switch is 116 by 26, with a gap of 10 to the minimize button; in a header 42 high, y
        // = (42 - 26) / 2 = 8 centres it.
        QCOMPARE(header.tabToggle().geometry(), QRect(header.minimizeButton().x() - 10 - 116, 8, 116, 26));
        // The buttons split the switch inside its 3 px rim.
        QCOMPARE(header.tabToggle().notesButton().geometry(), QRect(3, 3, 55, 20));
        // The day button starts where the notes button ends, 3 + 55 = 58, and ends at 113, which
        // leaves the 3 px rim on the right of the 116 px switch.
        QCOMPARE(header.tabToggle().dayButton().geometry(), QRect(58, 3, 55, 20));
        // Narrowing the header while it is shown must carry the switch along with the minimize
        // button, so x is compared against that button's new place.
        header.resize(520, 42);
        QCOMPARE(header.tabToggle().x(), header.minimizeButton().x() - 10 - 116);
        header.setShowsTabs(false);
        QVERIFY(header.tabToggle().isHidden());
    }

    void clicksAskForATabAndOnlyTheOwnerRestyles_data()
    {
        QTest::addColumn<BubblePanelTab>("shown");
        QTest::addColumn<BubblePanelTab>("clicked");
        QTest::newRow("Day while on notes") << BubblePanelTab::notes << BubblePanelTab::day;
        QTest::newRow("Notes while on Day") << BubblePanelTab::day << BubblePanelTab::notes;
        // Clicking the tab already shown must still be reported, so the owner has to cope with a
        // request that changes nothing.
        QTest::newRow("the tab already shown") << BubblePanelTab::notes << BubblePanelTab::notes;
    }

    void clicksAskForATabAndOnlyTheOwnerRestyles()
    {
        QFETCH(BubblePanelTab, shown);
        QFETCH(BubblePanelTab, clicked);
        BubbleHeaderView header;
        header.resize(700, 42);
        header.setShowsTabs(true);
        header.show();
        header.setCurrentTab(shown);
        QList<BubblePanelTab> asked;
        header.onSelectTab = [&](BubblePanelTab tab) { asked << tab; };
        BubbleTabToggle& toggle = header.tabToggle();
        QPushButton& button = clicked == BubblePanelTab::day ? toggle.dayButton() : toggle.notesButton();
        QTest::mouseClick(&button, Qt::LeftButton);
        // Comparing the whole list also proves that one click asks exactly once.
        QCOMPARE(asked, QList<BubblePanelTab>({clicked}));
        QCOMPARE(toggle.selected(), shown);
        QCOMPARE(isActive(toggle.notesButton()), shown == BubblePanelTab::notes);
        QCOMPARE(isActive(toggle.dayButton()), shown == BubblePanelTab::day);

        header.setCurrentTab(clicked);
        QCOMPARE(header.currentTab(), clicked);
        QCOMPARE(isActive(toggle.notesButton()), clicked == BubblePanelTab::notes);
        QCOMPARE(isActive(toggle.dayButton()), clicked == BubblePanelTab::day);
    }

    void onlyTheBarItselfMovesThePanel_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("moves");
        QTest::newRow("empty part of the bar") << "bar" << QPoint(300, 21) << true;
        // x = 1 lies inside the 3 px rim, so the press reaches the switch itself and neither of
        // its buttons.
        QTest::newRow("rim of the Notes/Day switch") << "switch" << QPoint(1, 13) << false;
        QTest::newRow("title button") << "title" << QPoint(10, 14) << false;
    }

    void onlyTheBarItselfMovesThePanel()
    {
        QFETCH(QString, part);
        QFETCH(QPoint, at);
        QFETCH(bool, moves);
        BubbleHeaderView header;
        header.setGeometry(100, 100, 700, 42);
        header.setShowsTabs(true);
        header.show();
        QWidget* pressed = &header;
        if (part == "switch")
            pressed = &header.tabToggle();
        else if (part == "title")
            pressed = &header.titleButton();
        // The header has no parent here, so it is its own window and a drag shows as a change of
        // its pos().
        const QPoint before = header.pos();
        QTest::mousePress(pressed, Qt::LeftButton, {}, at);
        QTest::mouseMove(pressed, at + QPoint(40, 30));
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, at + QPoint(40, 30));
        QCOMPARE(header.pos() != before, moves);
    }

    // The active button is drawn in the accent with its title on it; the other one is clear.
    void theActiveTabIsPaintedInTheAccent()
    {
        BubbleHeaderView header;
        header.resize(700, 42);
        header.setShowsTabs(true);
        header.setCurrentTab(BubblePanelTab::day);
        header.show();
        BubbleTabToggle& toggle = header.tabToggle();
        const QImage image = toggle.grab().toImage();
        // Button geometry is relative to the switch, as is the grabbed image: the day sample is at
        // (58 + 6, 3 + 10) = (64, 13), the notes sample at (9, 13). This holds while one image
        // pixel equals one logical pixel.
        const QColor day = image.pixelColor(toggle.dayButton().geometry().topLeft() + QPoint(6, 10));
        const QColor notes = image.pixelColor(toggle.notesButton().geometry().topLeft() + QPoint(6, 10));
        // rgb() reports full opacity whatever the colour's alpha, so only red, green and blue are
        // compared.
        QCOMPARE(day.rgb(), BubbleTheme::accent().rgb());
        QVERIFY(notes.rgb() != BubbleTheme::accent().rgb());
        // The palette is set after the samples were taken, so it affects only the kept picture and
        // not the colour checks.
        QPalette glass;
        glass.setColor(QPalette::Window, BubbleTheme::panelBackground());
        header.setPalette(glass);
        keepShot(header, QStringLiteral("bubble-header-day-tab"));
    }
};

QTEST_MAIN(TestBubbleHeaderView)
#include "TestBubbleHeaderView.moc"
