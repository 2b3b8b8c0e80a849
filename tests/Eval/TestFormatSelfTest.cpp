/*
 * Checks the format self-test through its printed report and exit status, once with everything
 * passing and once with forced failures. The manual clock decides the measured times, so the speed
 * checks do not depend on the machine.
 */
#include "Eval/FormatSelfTest.h"

#include "Fakes/ManualClock.h"

#include <QTest>
#include <QTextStream>

// Runs the format self-test as its command will, until the program entry calls it.
class TestFormatSelfTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCasePassesAndIsStable()
    {
        QString report;
        QTextStream out(&report);
        ManualClock clock;
        const int status = FormatSelfTest::run(out, clock);
        const QStringList lines = report.split('\n', Qt::SkipEmptyParts);
        // Logs the failing lines first, because a failed QCOMPARE leaves the method at once.
        for (const QString& line : lines) {
            if (!line.startsWith(QStringLiteral("✓")) && !line.startsWith(QStringLiteral("▸")))
                qWarning().noquote() << line;
        }
        QCOMPARE(FormatSelfTest::cases().size(), size_t(152));
        // The total exceeds the 152 table cases because it also counts the preset checks and the
        // timed ones.
        QCOMPARE(lines.last(), QStringLiteral("▸ 173/173 pass"));
        QCOMPARE(status, 0);
    }

    void reportFormat()
    {
        QString report;
        QTextStream out(&report);
        ManualClock slow;
        // Each reading moves the clock by half a second, so a timed run appears to take 500 ms.
        slow.stepOnEveryReading(0.5);
        const int status = FormatSelfTest::run(out, slow, [](QTextStream& stream) {
            stream << "✗ a preset check\n";
            // Two checks, one failed: 152 + 2 + 6 others = 160 in all. The 7 failures are this one
            // and the six that the slow clock causes.
            return PresetChecks::Counts {2, 1};
        });
        QCOMPARE(status, 1);
        const QStringList lines = report.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.first(),
            QStringLiteral("✓ \"Mm-hmm.\" → \"\"   (whole utterance is backchannel → nothing to paste)"));
        QVERIFY(lines.contains(QStringLiteral("✓ \"Line one\\nMm-hmm.\\nLine two\" → \"Line one\\nLine two\"   "
                                              "(a line break ends a sentence as surely as a period)")));
        QVERIFY(lines.contains(
            QStringLiteral("✗ 600-char backchannel run (601 chars) cleaned in 500.0 ms — BACKTRACKING")));
        QVERIFY(lines.contains(QStringLiteral("✗ a preset check")));
        QCOMPARE(lines.last(), QStringLiteral("▸ 153/160 pass · 7 FAILED"));
    }
};

QTEST_GUILESS_MAIN(TestFormatSelfTest)
#include "TestFormatSelfTest.moc"
