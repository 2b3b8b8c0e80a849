/*
 * Runs the preset checks and compares their counts with the lines they print.
 */
#include "Eval/PresetChecks.h"

#include <QTest>
#include <QTextStream>

class TestPresetChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyCheckPassesAndPrintsItsLine()
    {
        QString output;
        QTextStream out(&output);
        const PresetChecks::Counts counts = PresetChecks::run(out);
        QCOMPARE(counts.checked, 15);
        QCOMPARE(counts.failures, 0);

        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One line per check, so this must equal counts.checked; a new check changes both numbers.
        QCOMPARE(lines.size(), 15);
        QCOMPARE(lines.first(), QStringLiteral("✓ preset “Standard” identifies as itself"));
        // Fixed indexes also pin the order of the checks.
        QCOMPARE(lines.at(3), QStringLiteral("✓ preset “Email & docs” identifies as itself"));
        QCOMPARE(lines.at(6), QStringLiteral("✓ a tuned preset reads as Custom"));
        QCOMPARE(lines.last(), QStringLiteral("✓ hidden options normalize to their defaults"));
        // The last line must be ended too, or text a caller writes next to the same stream would
        // join it.
        QVERIFY(output.endsWith(QLatin1Char('\n')));
    }
};

QTEST_GUILESS_MAIN(TestPresetChecks)
#include "TestPresetChecks.moc"
