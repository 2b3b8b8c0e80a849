/*
 * Drives the settings page with simulated widths and mouse events, and checks how it lays itself
 * out and reacts. Each case builds its own SettingsFixture, so no page or model is carried from
 * one data row to the next; a test with a _data partner runs once per row. The page is built with
 * makePage, and tests that need real geometry, clicks or the login item's state then call
 * rig.show. The last test compares nothing and only renders pictures of the page.
 */
#include "Fakes/FakeLoginItem.h"
#include "SettingsFixture.h"
#include "UI/Pages/Feedback/FeedbackSheet.h"
#include "UI/Pages/Settings/SettingsChoiceCard.h"
#include "UI/Pages/Settings/StatusRowButton.h"
#include "UI/Theme/Theme.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QTest>

class TestSettingsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The appearance belongs to the whole application, not to one rig. QtTest calls cleanup after
    // each test function and each data row, so a dark theme left by one case does not reach the
    // next.
    void cleanup() { Theme::setApplicationAppearance(ThemeAppearance::light); }
    void widthRuleChoosesTheLayout_data();
    void widthRuleChoosesTheLayout();
    void layoutsPlaceTheColumns_data();
    void layoutsPlaceTheColumns();
    void feedbackSheetOpensAgainAfterClosing();
    void footerRowsTakeClicksWhereTheyShould_data();
    void footerRowsTakeClicksWhereTheyShould();
    void pressedCardShrinksUnlessMotionIsReduced_data();
    void pressedCardShrinksUnlessMotionIsReduced();
    void startAtLoginIsReadAgainEachTimeThePageShows();
    void screenshots();
};

void TestSettingsPage::widthRuleChoosesTheLayout_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("before the first width report") << 0.0 << false;
    // These two rows pin the comparison: 859.5 must stay narrow and 860.0 must already be wide, so
    // the breakpoint itself counts as wide and the width must not be rounded up first.
    QTest::newRow("half a point short") << 859.5 << false;
    QTest::newRow("exactly the breakpoint") << 860.0 << true;
    QTest::newRow("a wide window") << 1800.0 << true;
}

void TestSettingsPage::widthRuleChoosesTheLayout()
{
    QFETCH(double, width);
    QFETCH(bool, wide);
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    // A new page is narrow until a width is reported, so the wide rows see a real change.
    QVERIFY(!page.isWide());
    page.setContentWidth(width);
    QCOMPARE(page.isWide(), wide);
    // Back below the breakpoint, the narrow layout returns.
    page.setContentWidth(400);
    QVERIFY(!page.isWide());
}

void TestSettingsPage::layoutsPlaceTheColumns_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("wide");
    QTest::newRow("narrow window") << 859 << false;
    QTest::newRow("breakpoint window") << 860 << true;
    // 1700 lies above the 1040 content cap, so this row is the one where the side margins are not
    // zero.
    QTest::newRow("very wide window") << 1700 << true;
}

void TestSettingsPage::layoutsPlaceTheColumns()
{
    QFETCH(int, windowWidth);
    QFETCH(bool, wide);
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    rig.show(windowWidth);
    // The measured width is the visible body, before the cap and the insets.
    QCOMPARE(page.contentWidth(), double(windowWidth));
    QCOMPARE(page.isWide(), wide);

    QWidget* preferences = page.preferenceColumn();
    QWidget* status = page.statusColumn();
    // Both columns are mapped into page coordinates so that their edges can be compared whatever
    // their direct parents are.
    const QRect prefs(preferences->mapTo(&page, QPoint()), preferences->size());
    const QRect rail(status->mapTo(&page, QPoint()), status->size());
    QVERIFY(prefs.width() <= SettingsPage::preferenceColumnWidth);
    if (wide) {
        QCOMPARE(rail.width(), 292);
        QCOMPARE(rail.top(), prefs.top());
        // QRect::right() is the last pixel inside the rectangle, so the extra 1 is needed to count
        // the free pixels between the columns.
        QVERIFY2(
            rail.left() - prefs.right() - 1 >= SettingsPage::wideColumnGap, qPrintable(QString::number(rail.left())));
        // The padded content is capped at 1040 and centred.
        const int contentLeft = (windowWidth - std::min(windowWidth, 1040)) / 2 + 32;
        // At 1700 the left edge is (1700 - 1040) / 2 + 32 = 362; at 860 nothing is capped and it
        // is 0 + 32 = 32.
        QCOMPARE(prefs.left(), contentLeft);
        // The 64 is the 32 inset on both sides. At 1700 the rail ends at 362 + 1040 - 64 = 1338,
        // and at 860 at 32 + 860 - 64 = 828.
        QCOMPARE(rail.right() + 1, contentLeft + std::min(windowWidth, 1040) - 64);
    } else {
        QVERIFY(rail.width() <= SettingsPage::narrowStatusColumnWidth);
        QCOMPARE(rail.left(), prefs.left());
        // bottom() is the last row inside the rectangle, so bottom() + 1 is the first row below
        // the preferences, where the gap begins.
        QCOMPARE(rail.top(), prefs.bottom() + 1 + SettingsPage::narrowRowGap);
    }
}

void TestSettingsPage::feedbackSheetOpensAgainAfterClosing()
{
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    rig.show();
    // Each round must begin without a sheet, so a pointer that still named the closed sheet would
    // fail the next round's first check.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(!page.feedbackSheet());
        SettingsFixture::click(rig.find(QStringLiteral("sendFeedback")));
        QVERIFY(page.feedbackSheet());
        QVERIFY(page.feedbackSheet()->isVisible());
        // A sheet of the window: no frame of its own (it has its close button), the page dimmed.
        QVERIFY(page.feedbackSheet()->windowFlags().testFlag(Qt::FramelessWindowHint));
        auto* dimming = page.window()->findChild<QWidget*>(QStringLiteral("pageSheetDimming"));
        QVERIFY(dimming && dimming->isVisible());
        // The dimming has to cover the whole window, not just the area of the page.
        QCOMPARE(dimming->geometry(), page.window()->rect());
        page.feedbackSheet()->reject();
        // Objects released with deleteLater go away when control returns to the event loop, which
        // does not happen inside this loop. Delivering those events by hand lets the next check
        // see the state after the deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page.window()->findChild<QWidget*>(QStringLiteral("pageSheetDimming")));
    }
    QVERIFY(!page.feedbackSheet());
}

void TestSettingsPage::footerRowsTakeClicksWhereTheyShould_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("onTheDrawnText");
    QTest::addColumn<bool>("acts");
    QTest::newRow("feedback, on its title") << QStringLiteral("sendFeedback") << true << true;
    QTest::newRow("feedback, in the space before the chevron") << QStringLiteral("sendFeedback") << false << true;
    QTest::newRow("quit, on its title") << QStringLiteral("quit") << true << true;
    // The two rows differ on purpose: feedback acts across its free space too, while quit acts
    // only on its texts.
    QTest::newRow("quit, beside its texts") << QStringLiteral("quit") << false << false;
}

void TestSettingsPage::footerRowsTakeClicksWhereTheyShould()
{
    QFETCH(QString, row);
    QFETCH(bool, onTheDrawnText);
    QFETCH(bool, acts);
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    rig.show();
    auto* button = rig.find<StatusRowButton>(row);
    QVERIFY(button);
    const QRect content = button->contentRect();
    // The second point lies 30 pixels in from the right edge, at the height of the texts. The
    // check below makes sure it really misses them, as the case would prove nothing otherwise.
    const QPoint where = onTheDrawnText ? content.center() : QPoint(button->width() - 30, content.center().y());
    QVERIFY(onTheDrawnText || !content.contains(where));
    QTest::mouseClick(button, Qt::LeftButton, {}, where);
    if (row == QLatin1String("quit"))
        QCOMPARE(rig.quits, acts ? 1 : 0);
    else
        QCOMPARE(page.feedbackSheet() != nullptr, acts);
}

void TestSettingsPage::pressedCardShrinksUnlessMotionIsReduced_data()
{
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("pressedScale");
    QTest::newRow("motion") << false << 0.985;
    QTest::newRow("reduce motion") << true << 1.0;
}

void TestSettingsPage::pressedCardShrinksUnlessMotionIsReduced()
{
    QFETCH(bool, reduceMotion);
    QFETCH(double, pressedScale);
    SettingsFixture rig;
    rig.makePage();
    // Set after makePage, so whichever value the page was built with, one of the two rows changes
    // it and the page has to follow.
    rig.reduceMotion.setOn(reduceMotion);
    rig.show();
    auto* card = rig.find<SettingsChoiceCard>(QStringLiteral("theme-dark"));
    QVERIFY(card);
    QTest::mousePress(card, Qt::LeftButton, {}, card->rect().center());
    // Read straight after the press with no wait, so the pressed scale must be in place at once.
    QCOMPARE(card->drawnScale(), pressedScale);
    // Dimming is kept under reduce motion.
    auto* dim = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect());
    QVERIFY(dim);
    QCOMPARE(dim->opacity(), 0.94);
    QTest::mouseRelease(card, Qt::LeftButton, {}, card->rect().center());
    QCOMPARE(card->drawnScale(), 1.0);
    // Release must take the effect off the card entirely; an effect left at full opacity would
    // fail here.
    QVERIFY(!card->graphicsEffect());
    // The release also completes the click, so the press test ends with the card's choice applied.
    QCOMPARE(toString(rig.model().appearance()), QStringLiteral("dark"));
}

void TestSettingsPage::startAtLoginIsReadAgainEachTimeThePageShows()
{
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    auto* toggle = rig.find(QStringLiteral("startAtLogin"));
    // Changed after the page was built but before it is shown, so a value read only at
    // construction would not be enough.
    rig.loginItem.enabled = true;
    rig.show();
    // The answer may arrive after show returns, so the test runs main until the model has it.
    QVERIFY(rig.app.base.main.runUntil([&] { return rig.model().startAtLogin(); }));
    QVERIFY(toggle->isChecked());
    // valueOr(false) makes a key that was never stored fail the comparison.
    QCOMPARE(rig.app.base.defaults.boolean(QStringLiteral("mirvane.launchAtLogin.lastKnown")).valueOr(false), true);

    // Changed in the desktop's settings while another page was shown.
    page.hide();
    // Only the fake's field changes here and the model is not told, so the next show has to read
    // it again.
    rig.loginItem.enabled = false;
    page.show();
    QVERIFY(rig.app.base.main.runUntil([&] { return !rig.model().startAtLogin(); }));
    QVERIFY(!toggle->isChecked());
}

void TestSettingsPage::screenshots()
{
    for (const bool dark : {false, true}) {
        for (const int width : {1100, 760}) {
            SettingsFixture rig;
            rig.model().setAppearance(dark ? AppearanceSetting::dark : AppearanceSetting::light);
            rig.makePage();
            // The 1100 picture shows a signed-in account and the 760 picture a signed-out one, so
            // both states are drawn in both themes.
            rig.model().setSignedInEmail(
                width > 1000 ? std::optional<QString>(QStringLiteral("ada.lovelace@example.com")) : std::nullopt);
            rig.app.microphone.authorization = MicrophoneAuthorization::authorized;
            // Assigning the fake's authorization does not tell the model, so it is asked to read
            // the permissions again before the picture is taken.
            rig.model().refreshPermissions();
            rig.show(width, 1700);
            rig.shoot(QStringLiteral("settings-%1-%2")
                          .arg(width)
                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        }
    }
}

QTEST_MAIN(TestSettingsPage)
#include "TestSettingsPage.moc"
