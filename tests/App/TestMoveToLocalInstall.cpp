/*
 * Tests the two checks behind a move into the local install: whether the installed version is at
 * least the running one, and which version, if any, a destination holds. The first runs from a
 * table through isSameOrNewer. The second builds a destination in a temporary home and goes in two
 * steps, first a program alone, then the same program with its marker beside it.
 */
#include "App/MoveToLocalInstall.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestMoveToLocalInstall : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void versionsCompareNumerically_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("current");
        QTest::newRow("same") << "0.1.0"
                              << "0.1.0" << true;
        QTest::newRow("1.10 is newer than 1.9") << "1.10"
                                                << "1.9" << true;
        // As text "1.9" would sort after "1.10", since '9' is above '1'. Part by part 9 is below
        // 10, so this copy is older.
        QTest::newRow("older") << "1.9"
                               << "1.10" << false;
        QTest::newRow("unreadable installed version") << ""
                                                      << "1.0" << false;
    }

    void versionsCompareNumerically()
    {
        QFETCH(QString, installed);
        QFETCH(QString, running);
        QFETCH(bool, current);
        QCOMPARE(MoveToLocalInstall::isSameOrNewer(installed, running), current);
    }

    // A program at the destination that Mirvane did not install has no version of ours, so the
    // move leaves it alone.
    void aProgramItDidNotInstallHasNoVersion()
    {
        QTemporaryDir home;
        const MoveToLocalInstall::Destination destination = MoveToLocalInstall::destinationIn(home.path());
        QVERIFY(QDir().mkpath(QFileInfo(destination.executable).absolutePath()));
        QFile program(destination.executable);
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        // The execute bit makes this a runnable program, so only the absent marker is left to
        // explain the empty result.
        program.setPermissions(program.permissions() | QFile::ExeOwner);
        QCOMPARE(MoveToLocalInstall::installedVersion(destination), std::nullopt);

        QVERIFY(QDir().mkpath(QFileInfo(destination.marker).absolutePath()));
        QFile marker(destination.marker);
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // The file ends in a newline and the expected version does not, so reading has to strip
        // it.
        marker.write("0.2.0\n");
        marker.close();
        QCOMPARE(MoveToLocalInstall::installedVersion(destination), std::optional<QString>(QStringLiteral("0.2.0")));
    }
};

QTEST_GUILESS_MAIN(TestMoveToLocalInstall)
#include "TestMoveToLocalInstall.moc"
