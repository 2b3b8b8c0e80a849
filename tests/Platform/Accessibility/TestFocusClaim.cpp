/*
 * Tabulates how the frontmost application is picked from a list of focus claims. A single claiming
 * process wins, several are told apart by an active frame, and with no claim a lone active frame
 * decides; whatever stays ambiguous gives no answer. QtTest calls frontmost() once for each row
 * that frontmost_data() adds.
 */
#include "Platform/Accessibility/FocusClaim.h"

#include <QtTest>

// Makes both types known to Qt's meta-type system, through which QTest stores the table's cells.
Q_DECLARE_METATYPE(std::vector<FocusClaim>)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestFocusClaim : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frontmost_data()
    {
        QTest::addColumn<std::vector<FocusClaim>>("claims");
        QTest::addColumn<std::optional<qint64>>("frontmost");
        const auto app = [](qint64 pid, bool claims, bool active) {
            return FocusClaim {pid, QString(), claims, active};
        };
        QTest::newRow("one claim, whatever the frames say")
            << std::vector {app(1, true, false), app(2, false, true)} << std::optional<qint64>(1);
        // Processes 1 and 2 claim, 2 and 3 have an active frame: only 2 has both.
        QTest::newRow("several claims, one active frame")
            << std::vector {app(1, true, false), app(2, true, true), app(3, false, true)} << std::optional<qint64>(2);
        QTest::newRow("several claims, several active frames")
            << std::vector {app(1, true, true), app(2, true, true)} << std::optional<qint64>();
        QTest::newRow("several claims, no active frame")
            << std::vector {app(1, true, false), app(2, true, false)} << std::optional<qint64>();
        QTest::newRow("no claim, one active frame")
            << std::vector {app(1, false, false), app(2, false, true)} << std::optional<qint64>(2);
        QTest::newRow("no claim, two active frames")
            << std::vector {app(1, false, true), app(2, false, true)} << std::optional<qint64>();
        QTest::newRow("nobody") << std::vector<FocusClaim> {} << std::optional<qint64>();
        // Two bus connections of one process count as one application.
        QTest::newRow("one process twice")
            << std::vector {app(4, true, true), app(4, true, false)} << std::optional<qint64>(4);
    }
    void frontmost()
    {
        // The name and type must match the column added above, or the fetch fails.
        QFETCH(std::vector<FocusClaim>, claims);
        QFETCH(std::optional<qint64>, frontmost);
        QCOMPARE(frontmostOf(claims), frontmost);
    }
};

QTEST_GUILESS_MAIN(TestFocusClaim)
#include "TestFocusClaim.moc"
