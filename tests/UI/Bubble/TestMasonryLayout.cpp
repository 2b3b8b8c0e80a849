/*
 * Runs masonryColumns over a table of item heights and compares which item indices end up in which
 * column. Items are taken in order and each goes to the shortest column so far, with ties and
 * near-ties going to the left.
 */
#include "UI/Bubble/MasonryLayout.h"

#include <QTest>

using Columns = QList<QList<int>>;

class TestMasonryLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<QList<double>>("heights");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("gap");
        QTest::addColumn<Columns>("expected");
        QTest::newRow("no items") << QList<double>() << 3 << 8.0 << Columns {{}, {}, {}};
        QTest::newRow("no items, no columns") << QList<double>() << 0 << 8.0 << Columns {{}};
        // A column count below one is treated as one, so both items share column 0.
        QTest::newRow("negative columns") << QList<double> {5, 6} << -2 << 8.0 << Columns {{0, 1}};
        QTest::newRow("one column") << QList<double> {5, 6, 7} << 1 << 8.0 << Columns {{0, 1, 2}};
        // Item 2 compares about 100 with about 50 and joins item 1.
        QTest::newRow("shortest column") << QList<double> {100, 50, 60} << 2 << 8.0 << Columns {{0}, {1, 2}};
        QTest::newRow("equal heights") << QList<double> {40, 40, 40, 40} << 3 << 8.0 << Columns {{0, 3}, {1}, {2}};
        // Column 1 is shorter by 0.3, which is under half a point, so item 2 still goes to column
        // 0.
        QTest::newRow("less than half a point shorter")
            << QList<double> {10.3, 10, 5} << 2 << 0.0 << Columns {{0, 2}, {1}};
        // Compared with the best so far, not with column 0: 9.6 does not win, 9.0 does.
        QTest::newRow("against the best so far")
            << QList<double> {10, 9.6, 9.0, 1} << 3 << 0.0 << Columns {{0}, {1}, {2, 3}};
    }

    void columns()
    {
        QFETCH(QList<double>, heights);
        QFETCH(int, columns);
        QFETCH(double, gap);
        QFETCH(Columns, expected);
        QCOMPARE(MasonryLayout::masonryColumns(heights, columns, gap), expected);
    }
};

QTEST_GUILESS_MAIN(TestMasonryLayout)
#include "TestMasonryLayout.moc"
