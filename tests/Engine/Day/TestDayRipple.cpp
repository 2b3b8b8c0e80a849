/*
 * Runs a table of slot lists through DayRipple::push and compares the returned map, from a slot's
 * index in the given list to its new start, with the row's expected moves. Slots that stay put
 * have no entry, so an empty map means nothing moved.
 */
#include "Engine/Day/DayRipple.h"

#include <QTest>

using Slots = QList<DayRipple::Slot>;
using Moves = QMap<int, int>;

Q_DECLARE_METATYPE(Slots)
Q_DECLARE_METATYPE(Moves)

class TestDayRipple : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void push_data()
    {
        QTest::addColumn<Slots>("slots");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("by");
        QTest::addColumn<int>("latestStart");
        QTest::addColumn<Moves>("moves");
        QTest::newRow("nothing to push") << Slots {{600, 30, true}} << 600 << 0 << 1679 << Moves {};
        // The 10-minute gaps before and after the fixed slot reduce the push from 30 to 10, so 670
        // becomes 680.
        QTest::newRow("fixed slot passed on") << Slots {{600, 30, true}, {640, 20, false}, {670, 30, true}} << 600 << 30
                                              << 1679 << Moves {{0, 630}, {2, 680}};
        QTest::newRow("given out of order")
            << Slots {{630, 30, true}, {600, 30, true}} << 600 << 30 << 1679 << Moves {{1, 630}, {0, 660}};
        QTest::newRow("equal starts by index")
            << Slots {{600, 10, true}, {600, 30, true}} << 600 << 15 << 1679 << Moves {{0, 615}, {1, 615}};
        // Counting the slot at 590 would close the gap before 620. Ignoring it leaves 20 minutes,
        // which absorb the push.
        QTest::newRow("earlier slot neither moves nor closes the gap")
            << Slots {{590, 30, true}, {620, 30, true}} << 600 << 20 << 1679 << Moves {};
        // The second slot already starts at 1679, so the cap leaves it without an entry.
        QTest::newRow("capped at the latest start")
            << Slots {{1670, 5, true}, {1679, 5, true}} << 1660 << 30 << 1679 << Moves {{0, 1679}};
        QTest::newRow("gaps use up the push")
            << Slots {{610, 10, true}, {640, 10, true}} << 600 << 25 << 1679 << Moves {{0, 625}};
    }
    void push()
    {
        QFETCH(Slots, slots);
        QFETCH(int, after);
        QFETCH(int, by);
        QFETCH(int, latestStart);
        QTEST(DayRipple::push(slots, after, by, latestStart), "moves");
    }
};

QTEST_GUILESS_MAIN(TestDayRipple)
#include "TestDayRipple.moc"
