/*
 * Runs the KWin workspace against a fake KWin scripting service on a private D-Bus bus. The
 * workspace loads a script into the service, the fake then plays that script by calling the report
 * object back, and the tests read the resulting applications. They also send the same calls from a
 * second client, which must have no effect. Reports arrive through the event loop, so results are
 * awaited with the QTRY macros, and object lifetimes matter because the script is unloaded when
 * the workspace goes away.
 */
#include "Platform/Windows/WorkspaceKWin.h"

#include "Fakes/FakeKWinScripting.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString reportInterface = QStringLiteral("org.mirvane.KWinWindows");

// Builds one window as the script reports it, with the pid as a quoted string rather than a
// number. The values are inserted without JSON escaping, so they must hold no quotes or
// backslashes.
QString windowJson(const QString& desktopFile, const QString& resourceClass, qint64 pid)
{
    return QStringLiteral(R"({"desktopFile":"%1","resourceClass":"%2","resourceName":"","pid":"%3"})")
        .arg(desktopFile, resourceClass)
        .arg(pid);
}

} // namespace

class TestWorkspaceKWin : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;
    // Filled once in initTestCase() and only read afterwards, so all tests see the same single
    // entry, org.example.Field.
    QTemporaryDir m_applications;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!m_bus.address().isEmpty());
        QFile entry(m_applications.filePath(QStringLiteral("org.example.Field.desktop")));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Field\nExec=field\n");
    }

    // The script calls back this process under its unique name, and what KWin reports becomes
    // the frontmost and running applications; a report from any other client is ignored.
    void kwinReportsTheActiveWindow()
    {
        FakeKWinScripting kwin(m_bus.address());
        QVERIFY(kwin.isServing());
        QDBusConnection bus = m_bus.client();
        // Declared outside the block so that the count taken while the workspace is alive can be
        // compared after its end.
        QString unloadedAtEnd;
        {
            // The inner block ends the workspace while the fake service is still running, so the
            // unload call made at that point can be recorded.
            WorkspaceKWin workspace(bus, {m_applications.path()});
            QVERIFY(workspace.isAvailable());
            QCOMPARE(kwin.loaded(), QStringList {QString::fromLatin1(WorkspaceKWin::pluginName)});
            QCOMPARE(kwin.starts(), 1);
            const QString script = kwin.scriptText();
            // The script has to carry the unique bus name of this connection, since that is the
            // address it reports to.
            QVERIFY(script.contains(QStringLiteral("callDBus(\"%1\", \"%2\"")
                                        .arg(bus.baseService(), QString::fromLatin1(WorkspaceKWin::reportPath))));
            // KWin 6's names and KWin 5's.
            QVERIFY(script.contains(QStringLiteral("workspace.windowActivated")));
            QVERIFY(script.contains(QStringLiteral("workspace.clientActivated")));
            QVERIFY(!workspace.frontmostApplication());

            const qint64 pid = QCoreApplication::applicationPid();
            const QString field = windowJson(QStringLiteral("org.example.Field"), QStringLiteral("field"), pid);
            const QString other = windowJson(QString(), QStringLiteral("kwrite"), 0);
            // A forger's report first: were it believed, the next check would see it.
            QDBusConnection forger = m_bus.client();
            QDBusMessage forged = QDBusMessage::createMethodCall(bus.baseService(),
                QString::fromLatin1(WorkspaceKWin::reportPath), reportInterface, QStringLiteral("windowsChanged"));
            // The forged report names kwrite as the active window, while the real one names Field.
            // Accepting it would make a frontmost application appear with the wrong id.
            forged << other << QStringLiteral("[%1]").arg(other);
            QVERIFY(forger.send(forged));
            // The bus has routed the forged call before KWin's own report is sent.
            forger.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("GetId")));

            kwin.callBack(bus.baseService(), QString::fromLatin1(WorkspaceKWin::reportPath), reportInterface,
                QStringLiteral("windowsChanged"), {field, QStringLiteral("[%1,%2]").arg(field, other)});
            // Before this point no report has been accepted, so a value here can only come from
            // the fake's own call.
            QTRY_VERIFY(workspace.frontmostApplication().has_value());
            QCOMPARE(workspace.runningApplications().size(), 2);
            const ApplicationInfo front = *workspace.frontmostApplication();
            QCOMPARE(front.desktopId, QStringLiteral("org.example.Field"));
            QCOMPARE(front.name, QStringLiteral("Field"));
            QCOMPARE(front.pid, pid);
            const QList<ApplicationInfo> running = workspace.runningApplications();
            QCOMPARE(running.size(), 2);
            // No entry exists for kwrite, so it is still listed, with its window class and no
            // desktop id. The list keeps the order of the report: Field first, kwrite second.
            QCOMPARE(running[1].windowClass, QStringLiteral("kwrite"));
            QVERIFY(!running[1].desktopId);

            // No window active.
            kwin.callBack(bus.baseService(), QString::fromLatin1(WorkspaceKWin::reportPath), reportInterface,
                QStringLiteral("windowsChanged"), {QString(), QStringLiteral("[]")});
            // An empty string for the active window must clear the earlier answer, not leave Field
            // in front.
            QTRY_VERIFY(!workspace.frontmostApplication().has_value());
            unloadedAtEnd = kwin.unloaded().join(QLatin1Char(','));
        }
        // The stale script of an earlier run goes first, and this run's when it ends.
        QCOMPARE(unloadedAtEnd, QString::fromLatin1(WorkspaceKWin::pluginName));
        // One unload before loading and one at the end make two.
        QCOMPARE(kwin.unloaded().size(), 2);
    }

    // A script that KWin took but cannot run (KWin 6 had no clientActivated for KWin 5's script)
    // says so once: the workspace is then unavailable, and later reports change nothing. Only
    // KWin's word counts.
    void aFailingScriptIsNotLoaded()
    {
        FakeKWinScripting kwin(m_bus.address());
        QDBusConnection bus = m_bus.client();
        WorkspaceKWin workspace(bus, {m_applications.path()});
        QVERIFY(workspace.isAvailable());
        // The spy has to be attached before any failure is reported, as it records only signals
        // emitted after its creation.
        QSignalSpy failed(&workspace, &WorkspaceKWin::failed);
        const QString path = QString::fromLatin1(WorkspaceKWin::reportPath);
        const QString error = QStringLiteral("TypeError: Cannot call method 'connect' of undefined");

        QDBusConnection forger = m_bus.client();
        QDBusMessage forged
            = QDBusMessage::createMethodCall(bus.baseService(), path, reportInterface, QStringLiteral("scriptFailed"));
        forged << QStringLiteral("forged");
        // Sent asynchronously because caller and receiver share this thread: a blocking call would
        // keep the receiver from handling it. Waiting for the call to finish proves that the
        // forged failure was processed before availability is checked.
        const QDBusPendingCall forgedCall = forger.asyncCall(forged);
        QTRY_VERIFY(forgedCall.isFinished());
        QVERIFY(workspace.isAvailable());

        kwin.callBack(bus.baseService(), path, reportInterface, QStringLiteral("scriptFailed"), {error});
        QTRY_COMPARE(failed.size(), 1);
        QVERIFY(!workspace.isAvailable());
        QCOMPARE(workspace.failure(), error);

        const QString field = windowJson(QStringLiteral("org.example.Field"), QStringLiteral("field"), 0);
        kwin.callBack(bus.baseService(), path, reportInterface, QStringLiteral("windowsChanged"),
            {field, QStringLiteral("[%1]").arg(field)});
        // This second failure report doubles as a fence. D-Bus delivers messages from one sender
        // to one receiver in order, so once it is answered the windows report before it has been
        // handled too, and the checks for "nothing changed" mean something.
        const QDBusPendingCall last
            = kwin.callBack(bus.baseService(), path, reportInterface, QStringLiteral("scriptFailed"), {error});
        QTRY_VERIFY(last.isFinished());
        QVERIFY(!workspace.frontmostApplication());
        QVERIFY(workspace.runningApplications().isEmpty());
        // The signal count stays at 1 although the failure was reported twice.
        QCOMPARE(failed.size(), 1);
    }

    void withoutKWinNothingIsFrontmost()
    {
        // No fake service runs here, so nothing on the bus can take the script. Looking up
        // installed applications needs only the entry files and still works.
        WorkspaceKWin workspace(m_bus.client(), {m_applications.path()});
        QVERIFY(!workspace.isAvailable());
        QVERIFY(!workspace.frontmostApplication());
        QVERIFY(workspace.isApplicationInstalled(QStringLiteral("org.example.Field")));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceKWin)
#include "TestWorkspaceKWin.moc"
