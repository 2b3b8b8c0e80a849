/*
 * Checks the strip above the day view and the row of day chips beneath it by configuring real
 * widgets and reading back their labels, geometry and callbacks. The data-driven tests pair a
 * `_data` function, which fills a table, with a test body that runs once per row; QFETCH reads an
 * input column, and QTEST compares a value with the column named in its second argument. Days are
 * ISO date strings, judged against the fixture's fixed today rather than the real date.
 */
#include "DayViewFixture.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayHeaderStrip.h"
#include "UI/Day/DayText.h"
#include "UI/Day/DayWeekChip.h"
#include "UI/Day/DayWeekStrip.h"

#include <QLabel>
#include <QTest>

class TestDayHeaderStrips : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headerNamesTheDay_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::newRow("today, empty") << "2024-07-01" << 0 << "Today"
                                      << "1 Jul · 0 blocks";
        QTest::newRow("yesterday, one") << "2024-06-30" << 1 << "Yesterday"
                                        << "30 Jun · 1 block";
        QTest::newRow("later this week") << "2024-07-03" << 4 << "Wednesday"
                                         << "3 Jul · 4 blocks";
    }
    void headerNamesTheDay()
    {
        QFETCH(QString, day);
        QFETCH(int, blocks);
        DayHeaderStrip header;
        header.resize(500, 46);
        header.configure(day, DayViewFixture::today, blocks);
        header.setClock(QStringLiteral("21:05:09"));
        QTEST(header.dayLabel()->text(), "name");
        QTEST(header.detailLabel()->text(), "detail");
        // QRect::right() is x + width − 1, so the + 1 gives the true outer edge. The clock must
        // end 16 pixels short of the 500 wide strip, at 484.
        QCOMPARE(header.clockLabel()->geometry().right() + 1, 500 - 16);
        // The day label gets what the clock leaves: 16 for the left margin and 10 for the gap come
        // off the clock's x, so a wider clock text narrows the day label.
        QCOMPARE(header.dayLabel()->width(), header.clockLabel()->x() - 16 - 10);
    }

    void chipsReadTheirDays_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("weekday");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("countText");
        QTest::newRow("empty day") << "2024-07-02" << 0 << false << "TUE"
                                   << "2"
                                   << "empty";
        QTest::newRow("one block, selected") << "2024-07-01" << 1 << true << "MON"
                                             << "1"
                                             << "1 block";
        QTest::newRow("several") << "2024-07-03" << 3 << false << "WED"
                                 << "3"
                                 << "3 blocks";
        // A key that is no date still gives a usable chip with placeholder texts; its count is
        // read as usual.
        QTest::newRow("unreadable key") << "someday" << 0 << false << "?"
                                        << "–"
                                        << "empty";
    }
    void chipsReadTheirDays()
    {
        QFETCH(QString, day);
        QFETCH(bool, selected);
        DayWeekChip chip;
        QFETCH(int, count);
        chip.configure(day, DayViewFixture::today, count, selected);
        QTEST(chip.weekdayLabel()->text(), "weekday");
        QTEST(chip.numberLabel()->text(), "number");
        QTEST(chip.countLabel()->text(), "countText");
        QCOMPARE(
            DayText::color(*chip.numberLabel()), selected ? BubbleTheme::onAccent() : BubbleTheme::secondaryText());
    }

    void stripKeepsOneChipPerDay()
    {
        DayWeekStrip strip;
        strip.resize(700, 66);
        const QStringList week {
            "2024-06-29", "2024-06-30", "2024-07-01", "2024-07-02", "2024-07-03", "2024-07-04", "2024-07-05"};
        strip.configure(week, "2024-07-01", "2024-07-01", [](const QString&) { return 0; });
        QCOMPARE(strip.chips().size(), 7);
        // Holds pointers, so the comparison after the second configure proves that the first three
        // chips are the same widgets, reused and not rebuilt.
        QList<DayWeekChip*> before = strip.chips();
        // The second argument is the selected day and the third is today. They differ here, so the
        // selection check on chip 1 can't pass by confusing the two.
        strip.configure(week.mid(0, 3), "2024-06-30", "2024-07-01", [](const QString&) { return 2; });
        QCOMPARE(strip.chips().size(), 3);
        QCOMPARE(strip.chips(), before.mid(0, 3));
        QVERIFY(strip.chips()[1]->isSelected());
        QCOMPARE(strip.chips()[2]->countLabel()->text(), QStringLiteral("2 blocks"));
        // floor((700 − 32 − 12) / 3) = 218 wide, 6 apart, from x 16.
        QCOMPARE(strip.chips()[2]->geometry(), QRect(16 + 2 * 224, 10, 218, 48));
        QStringList picked;
        strip.onSelect = [&](const QString& day) { picked.append(day); };
        // Without a position, mouseClick presses the middle of the chip. The callback must receive
        // the day of the shortened week's first chip.
        QTest::mouseClick(strip.chips()[0], Qt::LeftButton);
        QCOMPARE(picked, QStringList({"2024-06-29"}));
    }
};

QTEST_MAIN(TestDayHeaderStrips)
#include "TestDayHeaderStrips.moc"
