#include "App/AppSettingsKeys.h"
#include "App/LaunchAtLogin.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestLaunchAtLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(LaunchAtLogin::entryPath()); }

    void switchingOnWritesTheAutostartEntryAndOffRemovesIt()
    {
        LogCapture log;
        QVERIFY(!LaunchAtLogin::isEnabled());
        QVERIFY(LaunchAtLogin::setEnabled(true, QStringLiteral("/home/someone/.local/bin/mirvane")));
        QVERIFY(QFile::exists(LaunchAtLogin::entryPath()));
        QVERIFY(LaunchAtLogin::isEnabled());
        QVERIFY(log.contains(QStringLiteral("mirvane: 🔁 start at login → on")));

        QVERIFY(!LaunchAtLogin::setEnabled(false, QString()));
        QVERIFY(!QFile::exists(LaunchAtLogin::entryPath()));
        QVERIFY(log.contains(QStringLiteral("mirvane: 🔁 start at login → off")));
    }

    void anEntryTheUserHidOrDisabledCountsAsOff_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("hidden") << QStringLiteral("Hidden=true");
        QTest::newRow("autostart disabled") << QStringLiteral("X-GNOME-Autostart-enabled=false");
    }

    void anEntryTheUserHidOrDisabledCountsAsOff()
    {
        QFETCH(QString, line);
        LaunchAtLogin::setEnabled(true, QStringLiteral("/usr/bin/mirvane"));
        QFile entry(LaunchAtLogin::entryPath());
        QVERIFY(entry.open(QIODevice::Append));
        entry.write(line.toUtf8() + '\n');
        entry.close();
        QVERIFY(!LaunchAtLogin::isEnabled());
    }

    // The path reaches Exec= as one argument that no field code or shell word can split.
    void theExecutablePathIsQuotedForTheEntry()
    {
        const QString entry
            = QString::fromUtf8(LaunchAtLogin::entryText(QStringLiteral("/opt/My \"Apps\"/100%/$HOME/mirvane")));
        QVERIFY2(entry.contains(QStringLiteral("\nExec=\"/opt/My \\\"Apps\\\"/100%%/\\$HOME/mirvane\"\n")),
            qPrintable(entry));
    }

    // Run from a build tree, the first launch leaves the login item alone and keeps trying.
    void theFirstRunDefaultWaitsForAnInstalledCopy()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
        LogCapture log;
        LaunchAtLogin::applyFirstRunDefault(defaults);
        QVERIFY(!LaunchAtLogin::isEnabled());
        QVERIFY(!defaults.contains(AppSettingsKeys::launchAtLoginDidEnableOnce));
        QVERIFY(log.contains(QStringLiteral("mirvane: 🔁 not adding a login item unasked — running from other: ")));

        defaults.setBoolean(AppSettingsKeys::launchAtLoginDidEnableOnce, true);
        log.clear();
        LaunchAtLogin::applyFirstRunDefault(defaults);
        QVERIFY(log.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "TestLaunchAtLogin.moc"
