/*
 * Checks the short hour labels of the coverage view under a 12-hour locale, including hours
 * counted on past midnight.
 */
#include "UI/Day/DayCoverageView.h"
#include "support/StartupEnvironment.h"

#include <QTest>

namespace {

// Berlin's dates and a 12-hour en_US clock ("9:00am").
const StartupEnvironment berlinInAmericanEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_US.UTF-8");

} // namespace

class TestDayCoverageHours : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hourLabels_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("label");
        QTest::newRow("morning") << 6 << "6a";
        QTest::newRow("noon") << 12 << "12p";
        QTest::newRow("afternoon") << 13 << "1p";
        // Hours run past 24 instead of starting over: 24 reads as 12a and 25 as 1a.
        QTest::newRow("midnight") << 24 << "12a";
        QTest::newRow("past midnight") << 25 << "1a";
    }
    void hourLabels()
    {
        QFETCH(int, hour);
        QTEST(DayCoverageView::hourLabel(hour), "label");
    }
};

QTEST_MAIN(TestDayCoverageHours)
#include "TestDayCoverageHours.moc"
