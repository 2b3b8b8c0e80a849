/*
 * Checks the object that hands out the pasted text and remembers when it was first asked for. A
 * tripwire is armed with a text and a time, provideText marks a read, chordSent marks the paste
 * key, and waitForReadAfterChord and logVerdict draw their conclusions from the order of the two.
 * The clock is moved by hand, so delays come out as exact numbers.
 */
#include "Engine/Insertion/PasteReadTripwire.h"
#include "Fakes/ManualClock.h"
#include "Platform/Foundation/Log.h"

#include <QTest>

#include <thread>

class TestPasteReadTripwire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReadIsRemembered_data()
    {
        QTest::addColumn<double>("firstReadAfter");
        QTest::addColumn<qint64>("delayMs");
        QTest::newRow("40 ms after arming") << 0.040 << qint64(40);
        // A delay of 0 is a real reading and must stay distinct from "not read yet", which is
        // nullopt.
        QTest::newRow("at the arming time") << 0.0 << qint64(0);
        // 0.0459 s is 45.9 ms and is reported as 45, not rounded up to 46.
        QTest::newRow("fractions are truncated") << 0.0459 << qint64(45);
    }

    void firstReadIsRemembered()
    {
        QFETCH(double, firstReadAfter);
        QFETCH(qint64, delayMs);
        ManualClock clock;
        PasteReadTripwire tripwire(QStringLiteral("Hello there"), clock.now(), clock);
        QCOMPARE(tripwire.readDelayMs(), std::nullopt);

        clock.advance(firstReadAfter);
        QCOMPARE(tripwire.provideText(), QStringLiteral("Hello there"));
        // A second read half a second later still gets the text but must not move the remembered
        // time; otherwise the first row would report 540 instead of 40.
        clock.advance(0.5);
        QCOMPARE(tripwire.provideText(), QStringLiteral("Hello there"));
        QCOMPARE(tripwire.readDelayMs(), std::optional<qint64>(delayMs));
    }

    // A read from another thread wakes the waiting paste; one before the key (a clipboard
    // manager's copy) does not count as the target's.
    void readAfterTheKeyWakesTheWaiter()
    {
        ManualClock clock;
        PasteReadTripwire tripwire(QStringLiteral("ls"), clock.now(), clock);
        tripwire.provideText();
        tripwire.chordSent(PasteChord::ctrlV);
        // With a timeout of zero this only asks whether a read has been seen since the key. The
        // earlier provideText must not count, so the answer is false.
        QVERIFY(!tripwire.waitForReadAfterChord(0.0));
        std::thread target([&] { tripwire.provideText(); });
        // The 60 seconds are only an upper limit. The result is the same whether the thread reads
        // before the wait starts or during it.
        QVERIFY(tripwire.waitForReadAfterChord(60.0));
        // The thread works on tripwire by reference, so it has to end before the local object
        // does.
        target.join();
        // The clock was never advanced, so the delay is 0.
        QCOMPARE(tripwire.readDelayMs(), std::optional<qint64>(0));
    }

    void verdictLines()
    {
        ManualClock clock;
        LogCapture log;
        PasteReadTripwire unread(QStringLiteral("abc"), clock.now(), clock);
        unread.logVerdict(QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), 3);
        // One capture collects the lines of all three verdicts, so the indexes 0, 1 and 2 follow
        // the order of the logVerdict calls. The number of characters is the one passed in, not a
        // count of the text.
        QCOMPARE(log.lines().value(0),
            QStringLiteral("mirvane: 📎 clipboard never read [Editor|org.example.Editor] — nothing asked for the "
                           "3 characters we put there"));

        PasteReadTripwire read(QStringLiteral("abc"), clock.now(), clock);
        // Sending a key makes the line name that key as the starting point of the 40 ms. The third
        // tripwire is read without a key, so its line counts from the arming time and says that
        // none was sent.
        read.chordSent(PasteChord::shiftInsert);
        clock.advance(0.04);
        read.provideText();
        read.logVerdict(QStringLiteral("xterm"), QStringLiteral("xterm"), 3);
        QCOMPARE(log.lines().value(1),
            QStringLiteral("mirvane: 📎 clipboard read 40ms after Shift+Insert [xterm|xterm] — 3 "
                           "characters were taken by something"));

        PasteReadTripwire unsent(QStringLiteral("abc"), clock.now(), clock);
        unsent.provideText();
        unsent.logVerdict(QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), 3);
        QCOMPARE(log.lines().value(2),
            QStringLiteral("mirvane: 📎 clipboard read 0ms after it was armed, no paste key sent "
                           "[Editor|org.example.Editor] — 3 characters were taken by something"));
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestPasteReadTripwire)
#include "TestPasteReadTripwire.moc"
