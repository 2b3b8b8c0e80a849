/*
 * Writes small desktop entry files into a "home" and a "system" folder and checks what an index
 * over both makes of them: lookup by id, the menu list, the matching of window facts to an entry,
 * and the terminal flag. The order of the folders matters, as the first one wins for an id found
 * in both. Each test writes its files, builds an index and queries it, on folders that are emptied
 * beforehand.
 */
#include "Platform/Windows/DesktopEntryIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the parent folders first, so a nested path such as kde/konsole.desktop works. A failed
// QVERIFY returns from this helper only: the calling test is marked as failed but runs on. The
// file is flushed and closed when the QFile goes out of scope, so an index can read it right after
// the call.
void write(const QString& path, const QByteArray& body)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(body);
}

// The extra text lands in the same group, right after the name, so it must be whole lines, each
// ending in a newline. It may also open with further values for a key, as the translated name in
// the Konsole entry does.
QByteArray entry(const char* name, const QByteArray& extra = {})
{
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + name + "\n" + extra;
}

} // namespace

class TestDesktopEntryIndex : public QObject
{
    Q_OBJECT

private:
    // The root lives as long as the test object, so all tests share one path and only init() keeps
    // their files apart.
    QTemporaryDir m_root;
    QString m_home;
    QString m_system;

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Removal must come before the
    // two mkpath calls, since it deletes the root folder itself along with everything in it.
    // Without it, an entry from one row could answer for the next.
    void init()
    {
        m_home = m_root.filePath(QStringLiteral("home/applications"));
        m_system = m_root.filePath(QStringLiteral("system/applications"));
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(m_home);
        QDir().mkpath(m_system);
    }

    void findsInstalledEntries()
    {
        // Both folders hold the same id; the home name must win because that folder is passed
        // first.
        write(m_home + "/org.example.Editor.desktop", entry("Home Editor"));
        write(m_system + "/org.example.Editor.desktop", entry("System Editor"));
        // A hidden entry in the first folder also masks the visible one of the same id in the
        // second, so the lookup finds nothing rather than falling back.
        write(m_home + "/gone.desktop", entry("Gone", "Hidden=true\n"));
        write(m_system + "/gone.desktop", entry("Gone"));
        // The subfolder becomes part of the id: kde/konsole.desktop is found as "kde-konsole". The
        // Name[xx] line follows the plain name and must not replace it.
        write(m_system + "/kde/konsole.desktop", entry("Konsole", "Name[xx]=Ignored\nIcon=utilities-terminal\n"));
        write(m_system + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://example.com\n");
        // On disk the name reads Tricky\sName, where \s stands for a space. The command is
        // "/bin/s\h" in quotes; undoing the quotes and the backslash gives /bin/sh, and the
        // argument part is dropped. The later group has its own Name, which must not overwrite
        // that of the main group.
        write(m_system + "/tricky.desktop",
            "# comment\n[Desktop Entry]\nType=Application\nName=Tricky\\sName\nExec=\"/bin/s\\h\" -c true\n"
            "[Desktop Action new]\nName=Other\n");
        DesktopEntryIndex index({m_home, m_system});

        QCOMPARE(index.find(QStringLiteral("org.example.Editor"))->name, QStringLiteral("Home Editor"));
        QVERIFY(!index.find(QStringLiteral("gone")));
        QCOMPARE(index.find(QStringLiteral("kde-konsole"))->name, QStringLiteral("Konsole"));
        QCOMPARE(index.find(QStringLiteral("kde-konsole"))->icon, QStringLiteral("utilities-terminal"));
        QVERIFY(!index.find(QStringLiteral("link")));
        // Ids are case-sensitive here, unlike the window class matching further down.
        QVERIFY(!index.find(QStringLiteral("ORG.example.Editor")));
        const auto tricky = index.find(QStringLiteral("tricky"));
        QCOMPARE(tricky->name, QStringLiteral("Tricky Name"));
        QCOMPARE(tricky->executable, QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath());

        // The miss comes first on purpose: the same index must find the entry once its file
        // appears, so an earlier miss may not be final.
        QVERIFY(!index.find(QStringLiteral("late")));
        write(m_system + "/late.desktop", entry("Late"));
        QVERIFY(index.find(QStringLiteral("late")));
    }

    // The menus' list: one entry per id (the first folder's), none hidden or kept out of menus.
    void listsWhatTheMenusShow()
    {
        write(m_home + "/org.example.Editor.desktop", entry("Home Editor"));
        write(m_system + "/org.example.Editor.desktop", entry("System Editor"));
        write(m_home + "/gone.desktop", entry("Gone", "Hidden=true\n"));
        write(m_system + "/gone.desktop", entry("Gone"));
        write(m_system + "/helper.desktop", entry("Helper", "NoDisplay=true\n"));
        write(m_system + "/kde/konsole.desktop", entry("Konsole"));
        DesktopEntryIndex index({m_home, m_system});
        QStringList names;
        for (const DesktopEntry& listed : index.listed())
            names << listed.id + QLatin1Char('=') + listed.name;
        // The order of the list is not part of the check, so it is sorted before the comparison.
        names.sort();
        QCOMPARE(names,
            (QStringList {QStringLiteral("kde-konsole=Konsole"), QStringLiteral("org.example.Editor=Home Editor")}));
        // Installed all the same.
        QVERIFY(index.find(QStringLiteral("helper")));
    }

    void matchesWindows_data()
    {
        QTest::addColumn<QString>("gtkId");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected");
        // /bin/sh is a symbolic link on many systems, so the resolved path is used, as a running
        // process would show it.
        const QString sh = QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath();
        // The window class would match the slack entry, so this row shows that the application id
        // is tried before the class.
        QTest::newRow("gtk application id") << "org.example.Editor"
                                            << "editor"
                                            << "Slack"
                                            << ""
                                            << "org.example.Editor";
        QTest::newRow("unknown gtk id falls through") << "org.example.None"
                                                      << "slack"
                                                      << "Slack"
                                                      << ""
                                                      << "slack";
        // The class equals the StartupWMClass of chat-client. An entry with the id "chatapp"
        // exists as well, and must lose to it.
        QTest::newRow("startup class first") << ""
                                             << "chat"
                                             << "ChatApp"
                                             << ""
                                             << "chat-client";
        // The class is compared with ids regardless of case: "SLACK" finds "slack", while the
        // instance "x" matches nothing.
        QTest::newRow("id from the class") << ""
                                           << "x"
                                           << "SLACK"
                                           << ""
                                           << "slack";
        QTest::newRow("id from the instance") << ""
                                              << "slack"
                                              << "Whatever"
                                              << ""
                                              << "slack";
        // Two near misses: "Chatapp" differs in case from the startup class "ChatApp", and the
        // entry with the id "chatapp" declares the startup class "Other", which rules out a match
        // by its id.
        QTest::newRow("entry with a startup class is not matched by id") << ""
                                                                         << "chatapp"
                                                                         << "Chatapp"
                                                                         << ""
                                                                         << "";
        // The shell entry names a bare "sh", which has to be resolved to the same canonical file
        // as the window's executable before the two can match.
        QTest::newRow("executable") << ""
                                    << "mystery"
                                    << "Mystery" << sh << "shell";
        QTest::newRow("nothing") << ""
                                 << "mystery"
                                 << "Mystery"
                                 << "/nonexistent"
                                 << "";
    }

    void matchesWindows()
    {
        QFETCH(QString, gtkId);
        QFETCH(QString, instance);
        QFETCH(QString, wmClass);
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        write(m_system + "/org.example.Editor.desktop", entry("Editor", "Exec=editor %U\n"));
        write(m_system + "/slack.desktop", entry("Slack", "Exec=/usr/bin/slack-not-here\n"));
        write(m_system + "/chat-client.desktop", entry("Chat", "StartupWMClass=ChatApp\n"));
        write(m_system + "/chatapp.desktop", entry("Chat 2", "StartupWMClass=Other\n"));
        write(m_system + "/shell.desktop", entry("Shell", "TryExec=sh\nExec=sh -i\n"));
        DesktopEntryIndex index({m_home, m_system});
        WindowFacts window;
        window.gtkApplicationId = gtkId;
        window.wmClassInstance = instance;
        window.wmClassName = wmClass;
        window.executablePath = executable;
        const auto found = index.match(window);
        // An empty id stands for no match, which lets one column serve both outcomes.
        QCOMPARE(found ? found->id : QString(), expected);
    }

    // A terminal is what its entry's categories say, whatever it is called; of the entries
    // that start one program (a terminal's server, client and itself), a window of the program
    // belongs to the one named after it.
    void terminalsByTheirEntries_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("expectedId");
        QTest::addColumn<bool>("terminal");
        QTest::newRow("by app id") << "tty-deluxe"
                                   << "tty-deluxe" << true;
        // No entry has this id, so the executable decides. Both the server entry and tty-deluxe
        // start that program, and the one whose id equals the program's name must be chosen.
        QTest::newRow("own app id, by the program") << "org.example.MyShell"
                                                    << "tty-deluxe" << true;
        QTest::newRow("client entry") << "tty-deluxe-client"
                                      << "tty-deluxe-client" << true;
        QTest::newRow("an editor") << "org.example.Editor"
                                   << "org.example.Editor" << false;
    }

    void terminalsByTheirEntries()
    {
        QFETCH(QString, appId);
        QFETCH(QString, expectedId);
        QFETCH(bool, terminal);
        const QString program = m_root.filePath(QStringLiteral("bin/tty-deluxe"));
        write(program, "#!/bin/sh\n");
        // The program needs its execute bit to count as a runnable file; write() creates it
        // without one.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const QByteArray categories = "Categories=System;TerminalEmulator;\n";
        write(m_system + "/tty-deluxe-server.desktop",
            entry("Server", "Exec=" + program.toUtf8() + " --server\n" + categories));
        write(m_system + "/tty-deluxe.desktop", entry("Deluxe", "Exec=" + program.toUtf8() + "\n" + categories));
        // This command is a program of its own that is never created, so the client row can match
        // by id only.
        write(m_system + "/tty-deluxe-client.desktop", entry("Client", "Exec=tty-deluxe-client\n" + categories));
        write(m_system + "/org.example.Editor.desktop",
            entry("Editor", "Exec=editor %U\nCategories=Utility;TextEditor;\n"));
        DesktopEntryIndex index({m_home, m_system});
        WindowFacts window;
        window.gtkApplicationId = appId;
        window.wmClassName = appId;
        // Just the row with the foreign app id gets an executable; the others leave it empty, so
        // their result rests on the id alone. The path is canonical because the temporary folder
        // may itself lie behind a link.
        window.executablePath = appId == u"org.example.MyShell" ? QFileInfo(program).canonicalFilePath() : QString();
        const ApplicationInfo app = index.applicationOf(window);
        QCOMPARE(app.desktopId, std::optional<QString>(expectedId));
        QCOMPARE(app.terminal, terminal);
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntryIndex)
#include "TestDesktopEntryIndex.moc"
