/*
 * Opens real X11 windows from the test process and checks what the workspace reports about them:
 * the facts of the active window, the frontmost application matched to a desktop entry, and the
 * list of running applications. It needs an X display. The windows must be activated before the
 * workspace is queried and stay alive until the checks are done. As they all belong to this
 * process, the expected pid and executable are its own.
 */
#include "Platform/Windows/WorkspaceX11.h"
#include "support/TestX11Window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Resolved to a canonical path so that it equals the reported path even when the test was started
// through a link.
QString selfExecutable()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).canonicalFilePath();
}

} // namespace

class TestWorkspaceX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void activeWindowFacts()
    {
        TestX11Window window(QStringLiteral("editor"), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"));
        QVERIFY(window.isValid());
        QVERIFY(window.activate());
        // An empty folder list is enough, since the facts are read from the window and its
        // process, not from desktop entries.
        WorkspaceX11 workspace(QStringList {});
        QVERIFY(workspace.isAvailable());
        const auto facts = workspace.activeWindowFacts();
        QVERIFY(facts);
        QCOMPARE(facts->gtkApplicationId, QStringLiteral("org.example.Editor"));
        QCOMPARE(facts->wmClassInstance, QStringLiteral("editor"));
        QCOMPARE(facts->wmClassName, QStringLiteral("Editor"));
        QCOMPARE(facts->pid, std::optional<qint64>(getpid()));
        QCOMPARE(facts->executablePath, selfExecutable());
    }

    void inputFocusWhenNoWindowIsActive()
    {
        TestX11Window window(QStringLiteral("focused"), QStringLiteral("Focused"));
        // Leaves no active window to ask for, so the facts can be found only by way of the input
        // focus, and they must be those of the window that owns the focused child.
        QVERIFY(window.focusChildWithoutActiveWindow());
        WorkspaceX11 workspace(QStringList {});
        const auto facts = workspace.activeWindowFacts();
        QVERIFY(facts);
        QCOMPARE(facts->wmClassName, QStringLiteral("Focused"));
    }

    void frontmostApplication_data()
    {
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<QString>("gtkId");
        QTest::addColumn<QString>("entryFile");
        QTest::addColumn<QByteArray>("entryKeys");
        QTest::addColumn<QString>("desktopId");
        QTest::addColumn<QString>("name");
        // The entry file's base name is the id expected back, and its display name differs from
        // the window class, so the name must come from the entry.
        QTest::newRow("gtk application id")
            << "editor"
            << "Editor"
            << "org.example.Editor"
            << "org.example.Editor" << QByteArray("Name=Text Editor\n") << "org.example.Editor"
            << "Text Editor";
        QTest::newRow("class") << "slack"
                               << "Slack"
                               << ""
                               << "slack" << QByteArray("Name=Slack\n") << "slack"
                               << "Slack";
        // The id "runner-app" equals neither instance nor class, which leaves the executable as
        // the only link. The extra flag shows that arguments play no part in the comparison.
        QTest::newRow("process executable")
            << "runner"
            << "Runner"
            << ""
            << "runner-app" << QByteArray("Name=Runner App\nExec=" + selfExecutable().toUtf8() + " --flag\n")
            << "runner-app"
            << "Runner App";
        // With no entry to match, the application is still reported, without an id and with its
        // window class as the name.
        QTest::newRow("no entry") << "mystery"
                                  << "Mystery"
                                  << ""
                                  << "other" << QByteArray("Name=Other\n") << ""
                                  << "Mystery";
    }

    void frontmostApplication()
    {
        QFETCH(QString, instance);
        QFETCH(QString, wmClass);
        QFETCH(QString, gtkId);
        QFETCH(QString, entryFile);
        QFETCH(QByteArray, entryKeys);
        QFETCH(QString, desktopId);
        QFETCH(QString, name);
        QTemporaryDir applications;
        QFile file(applications.filePath(entryFile + QStringLiteral(".desktop")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\n" + entryKeys);
        // Closing flushes the entry to disk before the workspace gets to read the folder.
        file.close();

        TestX11Window window(instance, wmClass, gtkId);
        QVERIFY(window.activate());
        WorkspaceX11 workspace(QStringList {applications.path()});
        const auto app = workspace.frontmostApplication();
        QVERIFY(app);
        // A missing id turns into an empty string here, which is how the row without a matching
        // entry states its expectation.
        QCOMPARE(app->desktopId.value_or(QString()), desktopId);
        QCOMPARE(app->name.value_or(QString()), name);
        QCOMPARE(app->pid, std::optional<qint64>(getpid()));
        // This holds for the unmatched row too: "other" is installed although the window does not
        // belong to it.
        QCOMPARE(workspace.isApplicationInstalled(entryFile), true);
        QCOMPARE(workspace.isApplicationInstalled(QStringLiteral("not-installed")), false);
    }

    void runningApplicationsAreTheClientWindows()
    {
        QTemporaryDir applications;
        QFile file(applications.filePath(QStringLiteral("slack.desktop")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Slack\n");
        file.close();
        // Both windows share one process, yet two applications are expected, so windows may not be
        // merged by pid.
        TestX11Window chat(QStringLiteral("slack"), QStringLiteral("Slack"));
        TestX11Window other(QStringLiteral("mystery"), QStringLiteral("Mystery"));
        QVERIFY(chat.activate());
        QVERIFY(other.activate());
        WorkspaceX11 workspace(QStringList {applications.path()});
        QStringList names;
        QStringList ids;
        for (const ApplicationInfo& app : workspace.runningApplications()) {
            names << app.name.value_or(QString());
            ids << app.desktopId.value_or(QString());
        }
        // Tests for presence rather than an exact list, as the display may hold other windows; on
        // failure the names found are printed.
        QVERIFY2(names.contains(QStringLiteral("Slack")), qPrintable(names.join(QLatin1Char(','))));
        QVERIFY(names.contains(QStringLiteral("Mystery")));
        // The window class is "Slack" as well, so the name alone would not prove that the entry
        // was used. The id does.
        QVERIFY(ids.contains(QStringLiteral("slack")));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceX11)
#include "TestWorkspaceX11.moc"
