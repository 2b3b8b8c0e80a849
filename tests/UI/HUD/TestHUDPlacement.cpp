/*
 * Checks the geometry that decides where the indicator's panel goes: which screen and side it
 * belongs to, where it starts, and how far it may be pushed. The functions take rectangles and
 * points and return new ones, so the tests feed numbers and compare numbers without a screen. Two
 * coordinate systems meet here: the pill's rectangle is relative to the panel, while origins and
 * screens are in desktop coordinates.
 */
#include "UI/HUD/HUDPlacement.h"

#include <QTest>

Q_DECLARE_METATYPE(HUDDockEdge)

using namespace HUDPlacement;

class TestHUDPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void docksToTheNearestSide_data();
    void docksToTheNearestSide();
    void defaultPlacementCentresAboveTheBottom();
    void keepsThePillInsideTheScreen_data();
    void keepsThePillInsideTheScreen();
    void restingPillKeepsClearOfCorners_data();
    void restingPillKeepsClearOfCorners();
    void findsTheScreenUnderAPoint();
};

void TestHUDPlacement::docksToTheNearestSide_data()
{
    QTest::addColumn<QRectF>("visible");
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<HUDDockEdge>("edge");
    const QRectF screen(0, 0, 1000, 600);
    QTest::newRow("bottom middle") << screen << QPointF(500, 560) << HUDDockEdge::bottom;
    QTest::newRow("top middle") << screen << QPointF(500, 30) << HUDDockEdge::top;
    QTest::newRow("left") << screen << QPointF(20, 300) << HUDDockEdge::left;
    QTest::newRow("right") << screen << QPointF(990, 300) << HUDDockEdge::right;
    QTest::newRow("left and right tie: left") << QRectF(0, 0, 1000, 2000) << QPointF(500, 1000) << HUDDockEdge::left;
    QTest::newRow("bottom and top tie: bottom") << QRectF(0, 0, 2000, 600) << QPointF(1000, 300) << HUDDockEdge::bottom;
    // The centre is 50 px from the left and 50 px from the bottom. Together with the rows around
    // it this fixes the order of preference: sides before bottom and top, left before right,
    // bottom before top.
    QTest::newRow("side and bottom tie: side") << screen << QPointF(50, 550) << HUDDockEdge::left;
    QTest::newRow("right and top tie: right") << screen << QPointF(950, 50) << HUDDockEdge::right;
    // The right edge lies at 1440 + 1280 = 2720, so the centre is 20 px away from it; code that
    // ignored the screen's offset would get this wrong.
    QTest::newRow("offset screen") << QRectF(1440, 0, 1280, 800) << QPointF(2700, 400) << HUDDockEdge::right;
}

void TestHUDPlacement::docksToTheNearestSide()
{
    QFETCH(QRectF, visible);
    QFETCH(QPointF, centre);
    QFETCH(HUDDockEdge, edge);
    QRectF rect(0, 0, 40, 20);
    rect.moveCenter(centre);
    QCOMPARE(dockEdge(rect, visible), edge);
}

void TestHUDPlacement::defaultPlacementCentresAboveTheBottom()
{
    // A 1440 × 900 screen with a 25 px bar at the top.
    const QRectF visible(0, 25, 1440, 875);
    const QPointF origin = defaultOrigin(visible, panelSize);
    // Centred: (1440 - 320) / 2 = 560. Vertically the usable area ends at 25 + 875 = 900; less the
    // gap of 88 and the panel's height of 108 that leaves 704.
    QCOMPARE(origin, QPointF(560, 900 - 88 - 108));
    // A pill that fits is left where it is.
    QCOMPARE(clampOrigin(origin, panelSize, QRectF(100, 36, 120, 36), visible), origin);
    // Bottom 88 px above the usable bottom, like the dock edge says.
    QCOMPARE(dockEdge(QRectF(origin, panelSize), visible), HUDDockEdge::bottom);
}

void TestHUDPlacement::keepsThePillInsideTheScreen_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QPointF>("clamped");
    // The pill lies at 100,36 – 220,72 in the panel; the screen is 0,0 – 1000 × 600.
    QTest::newRow("inside") << QPointF(300, 300) << QPointF(300, 300);
    // At -150 the pill's left edge would be at -50. Moving the panel to -100 puts it at 0, with
    // the panel's empty margin hanging off the screen.
    QTest::newRow("past the left: the pill, not the panel, touches") << QPointF(-150, 300) << QPointF(-100, 300);
    QTest::newRow("past the right") << QPointF(900, 300) << QPointF(780, 300);
    // The pill ends 72 px below the panel's top, so 528 is the lowest origin: 528 + 72 = 600.
    QTest::newRow("past the bottom") << QPointF(300, 560) << QPointF(300, 528);
    QTest::newRow("past the top") << QPointF(300, -60) << QPointF(300, -36);
}

void TestHUDPlacement::keepsThePillInsideTheScreen()
{
    QFETCH(QPointF, origin);
    QFETCH(QPointF, clamped);
    QCOMPARE(clampOrigin(origin, panelSize, QRectF(100, 36, 120, 36), QRectF(0, 0, 1000, 600)), clamped);
    // Without a sized pill the whole panel is kept inside.
    const QPointF panel = clampOrigin(origin, panelSize, std::nullopt, QRectF(0, 0, 1000, 600));
    QVERIFY(QRectF(0, 0, 1000, 600).contains(QRectF(panel, panelSize)));
}

void TestHUDPlacement::restingPillKeepsClearOfCorners_data()
{
    QTest::addColumn<HUDDockEdge>("edge");
    QTest::addColumn<QSizeF>("pill");
    QTest::addColumn<double>("sideClearance");
    QTest::addColumn<double>("endClearance");
    // The first clearance is measured along x, the second along y, both from the pill's centre. A
    // 40 × 8 pill kept inside by its own size would get 20 and 4, so the clamping must use a
    // rectangle of 290 × 40.
    QTest::newRow("bottom") << HUDDockEdge::bottom << QSizeF(40, 8) << 145.0 << 20.0;
    QTest::newRow("top") << HUDDockEdge::top << QSizeF(40, 8) << 145.0 << 20.0;
    QTest::newRow("left") << HUDDockEdge::left << QSizeF(8, 40) << 20.0 << 52.0;
    QTest::newRow("right") << HUDDockEdge::right << QSizeF(8, 40) << 20.0 << 52.0;
}

void TestHUDPlacement::restingPillKeepsClearOfCorners()
{
    QFETCH(HUDDockEdge, edge);
    QFETCH(QSizeF, pill);
    QFETCH(double, sideClearance);
    QFETCH(double, endClearance);
    QRectF rest(QPointF(), pill);
    rest.moveCenter(QPointF(160, 54));
    const auto rect = clampRect(rest, HUDPhase::resting, edge);
    QVERIFY(rect);
    // The growth has to be even around the centre, or the pill would rest nearer to one side than
    // to the other.
    QCOMPARE(rect->center(), rest.center());
    const QRectF visible(0, 0, 1000, 600);
    // Pushed into each corner, the resting pill's centre stays clear of the sides.
    for (const QPointF& corner : {QPointF(-500, -500), QPointF(2000, 2000)}) {
        const QPointF origin = clampOrigin(corner, panelSize, rect, visible);
        const QPointF centre = origin + rest.center();
        // The smaller distance is the one to the corner being tested, so one expected value serves
        // both corners.
        QCOMPARE(std::min(centre.x() - visible.left(), visible.right() - centre.x()), sideClearance);
        QCOMPARE(std::min(centre.y() - visible.top(), visible.bottom() - centre.y()), endClearance);
    }
    // Only the resting pill is grown.
    QCOMPARE(clampRect(rest, HUDPhase::listening, edge), std::optional<QRectF>(rest));
    // A rectangle of 1 × 1 is left alone even at rest.
    QCOMPARE(clampRect(QRectF(160, 54, 1, 1), HUDPhase::resting, edge), std::optional<QRectF>(QRectF(160, 54, 1, 1)));
}

void TestHUDPlacement::findsTheScreenUnderAPoint()
{
    const QList<ScreenArea> screens {
        {QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)}, {QRectF(1440, 0, 1280, 800), QRectF(1440, 0, 1280, 800)}};
    // At y = 10 the point is above the usable area, which starts at 25, yet still on the first
    // screen: the full rectangle decides.
    QCOMPARE(screenAt(screens, QPointF(10, 10)), std::optional<int>(0));
    // The shared edge belongs to the screen that starts there.
    QCOMPARE(screenAt(screens, QPointF(1440, 10)), std::optional<int>(1));
    QCOMPARE(screenAt(screens, QPointF(1439.5, 899.5)), std::optional<int>(0));
    // Below the second screen, which is 800 high, and right of the first.
    QCOMPARE(screenAt(screens, QPointF(2000, 850)), std::nullopt);
}

// Pure geometry needs no display, so this main creates a core application only.
QTEST_GUILESS_MAIN(TestHUDPlacement)
#include "TestHUDPlacement.moc"
