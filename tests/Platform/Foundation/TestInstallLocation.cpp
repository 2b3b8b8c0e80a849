/*
 * Checks how installLocationOf() sorts a program's path into a kind of install, given the user's
 * home and download folders. Both folders are passed in, so the rows don't depend on the machine's
 * own; results are compared by the names toString() gives them.
 */
#include "Platform/Foundation/InstallLocation.h"

#include <QTest>

class TestInstallLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classification_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("location");
        QTest::newRow("system") << QStringLiteral("/usr/bin/mirvane") << QStringLiteral("applications");
        QTest::newRow("local prefix") << QStringLiteral("/usr/local/bin/mirvane") << QStringLiteral("applications");
        QTest::newRow("user's .local") << QStringLiteral("/home/ann/.local/bin/mirvane")
                                       << QStringLiteral("applications");
        // This path holds /usr/bin in its middle, so only a match at the start of a path keeps it
        // from counting as a system install.
        QTest::newRow("AppImage mount") << QStringLiteral("/tmp/.mount_MirvanXk3P/usr/bin/mirvane")
                                        << QStringLiteral("dmg");
        // The download folder passed in is Téléchargements, so the plain English name has to be
        // recognized beside it.
        QTest::newRow("Downloads") << QStringLiteral("/home/ann/Downloads/mirvane/mirvane")
                                   << QStringLiteral("downloads");
        QTest::newRow("localized download folder")
            << QStringLiteral("/home/ann/Téléchargements/mirvane") << QStringLiteral("downloads");
        // The home folder passed in is /home/ann, so the same layout under /home/bob doesn't
        // match.
        QTest::newRow("another user's .local")
            << QStringLiteral("/home/bob/.local/bin/mirvane") << QStringLiteral("other");
        // Folder names count as a whole: /usrdata begins with the letters /usr but lies outside
        // that folder.
        QTest::newRow("usr only as a name") << QStringLiteral("/usrdata/mirvane") << QStringLiteral("other");
        QTest::newRow("build tree") << QStringLiteral("/home/ann/src/mirvane/build/mirvane") << QStringLiteral("other");
        // In /tmp like the AppImage row, but without its .mount_ folder.
        QTest::newRow("tmp") << QStringLiteral("/tmp/mirvane") << QStringLiteral("other");
    }

    void classification()
    {
        QFETCH(QString, path);
        QFETCH(QString, location);
        QCOMPARE(
            toString(installLocationOf(path, QStringLiteral("/home/ann"), QStringLiteral("/home/ann/Téléchargements"))),
            location);
    }
};

QTEST_GUILESS_MAIN(TestInstallLocation)
#include "TestInstallLocation.moc"
