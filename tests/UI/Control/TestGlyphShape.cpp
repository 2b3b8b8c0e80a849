#include "UI/Control/GlyphShape.h"
#include "UI/Control/PathArcs.h"

#include <QTest>

#include <cmath>

namespace {

bool near(const QPointF& a, const QPointF& b, double tolerance = 1e-3)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance;
}

// Whether the outline of `path` runs through `point`.
bool passesThrough(const QPainterPath& path, const QPointF& point)
{
    for (const QPolygonF& sub : path.toSubpathPolygons()) {
        for (int i = 1; i < sub.size(); ++i) {
            const QLineF segment(sub[i - 1], sub[i]);
            const QPointF d = segment.p2() - segment.p1();
            const double lengthSquared = QPointF::dotProduct(d, d);
            const double t = lengthSquared == 0
                ? 0
                : std::clamp(QPointF::dotProduct(point - segment.p1(), d) / lengthSquared, 0.0, 1.0);
            if (near(segment.p1() + d * t, point, 0.02))
                return true;
        }
    }
    return false;
}

} // namespace

class TestGlyphShape : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theGlyphScalesByTheShorterSideFromTheOrigin_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QRectF>("bounds");
        const QRectF grid = GlyphShape::build(SidebarGlyph::history).boundingRect();
        QTest::newRow("18: unchanged") << QRectF(0, 0, 18, 18) << grid;
        QTest::newRow("36: doubled") << QRectF(0, 0, 36, 36) << QRectF(grid.topLeft() * 2, grid.size() * 2);
        QTest::newRow("40 × 20: the left square, not centred") << QRectF(
            10, 5, 40, 20) << QRectF(grid.topLeft() * (20.0 / 18) + QPointF(10, 5), grid.size() * (20.0 / 18));
        QTest::newRow("zero width collapses to the origin") << QRectF(7, 3, 0, 20) << QRectF(7, 3, 0, 0);
    }

    void theGlyphScalesByTheShorterSideFromTheOrigin()
    {
        QFETCH(QRectF, rect);
        QFETCH(QRectF, bounds);
        const QRectF drawn = GlyphShape::path(SidebarGlyph::history, rect).boundingRect();
        QVERIFY2(near(drawn.topLeft(), bounds.topLeft()) && near(drawn.bottomRight(), bounds.bottomRight()),
            qPrintable(
                QStringLiteral("%1,%2 %3×%4").arg(drawn.x()).arg(drawn.y()).arg(drawn.width()).arg(drawn.height())));
    }

    void theTangentArcEndsOnTheSecondLine()
    {
        // A right-angle corner at (10, 0) rounded by 2 ends 2 below it, 2 before it on the way.
        QPainterPath path;
        path.moveTo(0, 0);
        PathArcs::addTangentArc(path, {10, 0}, {10, 10}, 2);
        QVERIFY(near(path.currentPosition(), {10, 2}));
        QVERIFY(passesThrough(path, {8, 0}));
        // The arc bulges towards the corner: its middle is r(1 − 1/√2) inside the corner.
        const double inset = 2 - 2 / std::sqrt(2.0);
        QVERIFY(passesThrough(path, {10 - inset, inset}));
    }

    void collinearPointsGiveAPlainLine()
    {
        QPainterPath path;
        path.moveTo(0, 0);
        PathArcs::addTangentArc(path, {5, 0}, {9, 0}, 2);
        QVERIFY(near(path.currentPosition(), {5, 0}));
    }

    void theRoofIsRoundedAtItsPeak()
    {
        const QPainterPath home = GlyphShape::build(SidebarGlyph::home);
        QVERIFY(passesThrough(home, {3.4, 8.7}));
        QVERIFY(passesThrough(home, {14.6, 8.7}));
        // The peak is cut by the arc: the path stays below the corner itself.
        QVERIFY(!passesThrough(home, {9, 3.6}));
        QVERIFY(home.boundingRect().top() > 3.6);
        QVERIFY(home.boundingRect().top() < 4.6);
        // The body's lower corners are rounded too.
        QVERIFY(!passesThrough(home, {4.9, 14.2}));
        QVERIFY(passesThrough(home, {9, 14.2}));
    }

    void theCommandLoopsSweepTowardsPositiveY()
    {
        const QPainterPath sign = GlyphShape::build(SidebarGlyph::shortcuts);
        // The top-left loop passes its far side and its top; its mirror images do the same.
        for (const QPointF& point :
            {QPointF(3.6, 5.4), QPointF(5.4, 3.6), QPointF(14.4, 5.4), QPointF(5.4, 14.4), QPointF(12.6, 14.4)})
            QVERIFY2(passesThrough(sign, point), qPrintable(QStringLiteral("%1,%2").arg(point.x()).arg(point.y())));
        // A sweep the wrong way round would cut through the centre square's corner region.
        QVERIFY(!passesThrough(sign, {6.67, 6.67}));
        QCOMPARE(sign.boundingRect().left(), 3.6);
    }

    void thePluginsPlusSitsInTheEmptyCell()
    {
        const QPainterPath plugins = GlyphShape::plugins();
        QVERIFY(passesThrough(plugins, {12.25, 5.85}));
        QVERIFY(passesThrough(plugins, {10.4, 5.85}));
        QVERIFY(passesThrough(plugins, {12.25, 7.7}));
        QCOMPARE(GlyphShape::build(SidebarGlyph::plugins), plugins);
    }
};

QTEST_GUILESS_MAIN(TestGlyphShape)
#include "TestGlyphShape.moc"
