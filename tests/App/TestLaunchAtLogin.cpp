/*
 * Checks the login item through the autostart entry it leaves on disk. The tests switch it on and
 * off, edit the entry by hand, parse its text back with GLib, and apply the first-run default
 * against a temporary settings file. The entry's path is state shared by the tests, so it is
 * removed before each of them. Captured log lines show which branch ran where the entry alone
 * would not.
 */
#include "App/AppSettingsKeys.h"
#include "App/LaunchAtLogin.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <glib.h>

class TestLaunchAtLogin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so an entry left
    // by one row can't make the next start switched on.
    void init() { QFile::remove(LaunchAtLogin::entryPath()); }

    void switchingOnWritesTheAutostartEntryAndOffRemovesIt()
    {
        LogCapture log;
        QVERIFY(!LaunchAtLogin::isEnabled());
        QVERIFY(LaunchAtLogin::setEnabled(true, QStringLiteral("/home/someone/.local/bin/mirvane")));
        QVERIFY(QFile::exists(LaunchAtLogin::entryPath()));
        QVERIFY(LaunchAtLogin::isEnabled());
        QVERIFY(log.contains(QStringLiteral("mirvane: 🔁 start at login → on")));

        // The result is the state after the call, not a success flag: false here means the
        // switch-off worked.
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
        // Appending keeps the entry that was just written, so the added line alone must turn the
        // answer to off.
        QVERIFY(entry.open(QIODevice::Append));
        entry.write(line.toUtf8() + '\n');
        entry.close();
        QVERIFY(!LaunchAtLogin::isEnabled());
    }

    // The path reaches Exec= as one argument that no field code, shell word or line break can
    // split, read back the way desktops read the entry: as a key file's string, then the
    // quoted argument.
    void theExecutablePathIsQuotedForTheEntry_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::newRow("quote, percent, dollar") << QStringLiteral("/opt/My \"Apps\"/100%/$HOME/mirvane");
        // After C++ unescaping, the "\\n" here is a backslash and the letter n, not a line break;
        // an escape undone once too often would turn it into one.
        QTest::newRow("backslashes") << QStringLiteral("/opt/a\\b\\\\c\\n/mirvane");
        QTest::newRow("backtick and spaces") << QStringLiteral("/opt/`id` x/mirvane");
        QTest::newRow("newline") << QStringLiteral("/opt/a\nExec=/tmp/other/mirvane");
        QTest::newRow("tab and return") << QStringLiteral("/opt/a\tb\rc/mirvane");
    }

    void theExecutablePathIsQuotedForTheEntry()
    {
        QFETCH(QString, executable);
        const QByteArray entry = LaunchAtLogin::entryText(executable);
        GKeyFile* keyFile = g_key_file_new();
        GError* error = nullptr;
        QVERIFY2(g_key_file_load_from_data(keyFile, entry.constData(), entry.size(), G_KEY_FILE_NONE, &error),
            entry.constData());
        QStringList keys;
        gsize keyCount = 0;
        gchar** names = g_key_file_get_keys(keyFile, "Desktop Entry", &keyCount, nullptr);
        for (gsize i = 0; i < keyCount; ++i)
            keys.append(QString::fromUtf8(names[i]));
        g_strfreev(names);
        // Written raw, the newline row's path would put "Exec=/tmp/other/mirvane" on a line of its
        // own.
        QCOMPARE(keys.count(QStringLiteral("Exec")), 1);
        gchar* exec = g_key_file_get_string(keyFile, "Desktop Entry", "Exec", &error);
        g_key_file_free(keyFile);
        QVERIFY2(exec, error ? error->message : "");
        // The key file's escapes are already undone here, and halving "%%" gives "100%%" back as
        // "100%" before the shell quoting is parsed.
        const QByteArray line = QByteArray(exec).replace("%%", "%");
        g_free(exec);
        gchar** argv = nullptr;
        int argc = 0;
        QVERIFY(g_shell_parse_argv(line.constData(), &argc, &argv, nullptr));
        // A path split into several words yields an empty list, so the comparison below fails
        // instead of passing on the first word.
        const QStringList arguments = argc == 1 ? QStringList {QString::fromUtf8(argv[0])} : QStringList {};
        g_strfreev(argv);
        QCOMPARE(arguments, QStringList {executable});
    }

    // Run from a build tree, the first launch leaves the login item alone and keeps trying.
    void theFirstRunDefaultWaitsForAnInstalledCopy()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
        LogCapture log;
        LaunchAtLogin::applyFirstRunDefault(defaults);
        QVERIFY(!LaunchAtLogin::isEnabled());
        // The flag stays unset when nothing was added, which lets a later launch try again.
        QVERIFY(!defaults.contains(AppSettingsKeys::launchAtLoginDidEnableOnce));
        QVERIFY(log.contains(QStringLiteral("mirvane: 🔁 not adding a login item unasked — running from other: ")));

        defaults.setBoolean(AppSettingsKeys::launchAtLoginDidEnableOnce, true);
        // Without clearing, the line logged by the first call would hide whether the second stayed
        // silent.
        log.clear();
        LaunchAtLogin::applyFirstRunDefault(defaults);
        QVERIFY(log.lines().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLaunchAtLogin)
#include "TestLaunchAtLogin.moc"
