/*
 * Checks the mapping between Mac virtual key codes and X11 keysyms in both directions, and the
 * flag bits that go with modifier keys. Lookups without an answer return an empty optional or an
 * empty list. The tests share no state, so their order doesn't matter.
 */
#include "Platform/Events/KeyTable.h"

#include <QtTest>

class TestKeyTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysRoundTrip_data()
    {
        QTest::addColumn<qint64>("keyCode");
        QTest::addColumn<quint32>("keysym");
        // Letters map to the lower-case keysym, so V gives 'v' (0x76) and not 'V' (0x56).
        QTest::newRow("V") << qint64(9) << quint32('v');
        QTest::newRow("A") << qint64(0) << quint32('a');
        QTest::newRow("digit 5") << qint64(23) << quint32('5');
        QTest::newRow("Return") << qint64(36) << quint32(0xff0d);
        QTest::newRow("Delete is BackSpace") << qint64(51) << quint32(0xff08);
        QTest::newRow("Forward Delete") << qint64(117) << quint32(0xffff);
        QTest::newRow("Esc") << qint64(53) << quint32(0xff1b);
        QTest::newRow("F5") << qint64(96) << quint32(0xffc2);
        QTest::newRow("F12") << qint64(111) << quint32(0xffc9);
        QTest::newRow("Left arrow") << qint64(123) << quint32(0xff51);
        QTest::newRow("Right Alt") << qint64(61) << quint32(0xffea);
        QTest::newRow("Left Super") << qint64(55) << quint32(0xffeb);
    }

    // Looking each row up both ways catches a keysym that is right for its key but leads back to
    // another one.
    void keysRoundTrip()
    {
        QFETCH(qint64, keyCode);
        QFETCH(quint32, keysym);
        QCOMPARE(KeyTable::keysym(keyCode), std::optional<quint32>(keysym));
        QCOMPARE(KeyTable::keyCode(keysym), std::optional<qint64>(keyCode));
    }

    void keysWithoutCounterpart()
    {
        QVERIFY(!KeyTable::keysym(63)); // Fn
        QVERIFY(!KeyTable::keysym(10));
        // Keysyms from 0x1000000 on carry a Unicode code point, here 0xe9 (é), for which the table
        // has no key.
        QVERIFY(!KeyTable::keyCode(0x10000e9));
        // The way back accepts more than the way out gives: 'V' and 'v' both lead to key 9, while
        // keysym(9) is 'v' alone.
        QCOMPARE(KeyTable::keyCode('V'), std::optional<qint64>(9));
        QCOMPARE(KeyTable::keyCode(0xfe03), std::optional<qint64>(61)); // AltGr
    }

    void modifierKeysCarrySideBits()
    {
        // The side bit tells the right Alt key (61, 0x40) from the left one (58, 0x20).
        QCOMPARE(KeyTable::modifierKey(61)->deviceFlag, quint64(0x40));
        QCOMPARE(KeyTable::modifierKey(58)->deviceFlag, quint64(0x20));
        QCOMPARE(KeyTable::modifierKey(62)->deviceFlag, quint64(0x2000));
        QCOMPARE(KeyTable::modifierKey(54)->flag, KeyTable::commandFlag);
        QVERIFY(!KeyTable::modifierKey(63));
        QVERIFY(!KeyTable::modifierKey(9));
        QCOMPARE(KeyTable::modifierKeyForKeysym(0xfe03)->keyCode, qint64(61));
        quint64 sides = 0;
        // The loop spans the modifier key codes and passes over those without an entry. The
        // collected bits must equal the mask exactly, so a side bit missing from either the table
        // or the mask fails.
        for (qint64 code = 54; code <= 62; ++code) {
            if (const auto key = KeyTable::modifierKey(code))
                sides |= key->deviceFlag;
        }
        QCOMPARE(sides, KeyTable::deviceFlagsMask);
    }

    void modifierKeysymsToHold()
    {
        const auto syms = KeyTable::modifierKeysyms(KeyTable::commandFlag | KeyTable::shiftFlag | KeyTable::controlFlag
            | KeyTable::optionFlag | KeyTable::functionFlag);
        // The order is fixed as Control, Alt, Shift, Super, whatever order the flags are combined
        // in, and each flag gives its left-hand key. Fn has no keysym, so five flags yield four
        // entries.
        QCOMPARE(syms, (std::vector<quint32> {0xffe3, 0xffe9, 0xffe1, 0xffeb}));
        QVERIFY(KeyTable::modifierKeysyms(KeyTable::functionFlag).empty());
    }
};

QTEST_APPLESS_MAIN(TestKeyTable)
#include "TestKeyTable.moc"
