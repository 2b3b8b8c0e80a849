// Pastes into real applications from the desktop's archive, each in a process of its own,
// and checks every paste from outside the program: the file the editor saves, the bytes a
// program inside the terminal receives, and the selections as another X client reads them.

#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "support/DesktopPasteStack.h"
#include "support/DesktopTestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPasteIntoDesktopApps : public QObject
{
    Q_OBJECT

private:
    // What another X client reads from a selection ("clipboard" or "primary").
    QString readSelection(const QString& selection)
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), selection});
        // This program owns the selection and serves it from the event loop meanwhile.
        while (xclip.state() != QProcess::NotRunning)
            QTest::qWait(5);
        return QString::fromUtf8(xclip.readAllStandardOutput());
    }

    // Starts the program and waits until its window is the active one.
    bool start(const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = m_dir.filePath(QStringLiteral("home-%1").arg(++m_started));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // No GL under Xvfb.
        environment.insert(QStringLiteral("GSK_RENDERER"), QStringLiteral("cairo"));
        environment.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("atspi"));
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(program, arguments);
        if (!m_app.waitForStarted())
            return false;
        const qint64 pid = m_app.processId();
        QDeadlineTimer deadline(20000);
        while (m_paste->workspace.frontmostApplication().value_or(ApplicationInfo {}).pid != pid) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(20);
        }
        return true;
    }

    void stop()
    {
        if (m_app.state() == QProcess::NotRunning)
            return;
        m_app.terminate();
        if (!m_app.waitForFinished(5000)) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }

    // Puts the user's earlier selections in place, served by this program.
    void ownEarlierSelections()
    {
        m_paste->pasteboard.setString(QStringLiteral("earlier"), false);
        m_paste->primarySelection.setString(QStringLiteral("selected earlier"), false);
        QCOMPARE(readSelection(QStringLiteral("clipboard")), QStringLiteral("earlier"));
        QCOMPARE(readSelection(QStringLiteral("primary")), QStringLiteral("selected earlier"));
    }

    // The restore has run when the clipboard reads as before again.
    void expectSelectionsRestored()
    {
        QTRY_COMPARE_WITH_TIMEOUT(readSelection(QStringLiteral("clipboard")), QStringLiteral("earlier"), 10000);
        QCOMPARE(readSelection(QStringLiteral("primary")), QStringLiteral("selected earlier"));
    }

    QTemporaryDir m_dir;
    int m_started = 0;
    QProcess m_app;
    std::unique_ptr<QtMainQueue> m_mainQueue;
    std::unique_ptr<DesktopPasteStack> m_paste;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mainQueue = std::make_unique<QtMainQueue>();
        m_paste = std::make_unique<DesktopPasteStack>(*m_mainQueue);
        QVERIFY(m_paste->isAvailable());
    }

    void cleanup() { stop(); }

    void editors_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("GTK 3: mousepad") << u"mousepad"_qs << QStringList {u"--disable-server"_qs};
        QTest::newRow("GTK 4: gnome-text-editor") << u"gnome-text-editor"_qs << QStringList {u"--standalone"_qs};
    }

    void editors()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the editor is not installed");
        const QString path = m_dir.filePath(program + u".txt"_qs);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Hello world\n");
        }
        QVERIFY(start(program, options << path));
        // Ready when its own accessibility shows the text field with the focus.
        QTRY_COMPARE_WITH_TIMEOUT(m_paste->focus.inspectFocused().target, FocusInspector::Target::editable, 20000);
        ownEarlierSelections();

        QCOMPARE(m_paste->insert(u"there "_qs), InsertionOutcome::pasted);
        QVERIFY(m_paste->injector.postChord(VirtualKey::s, KeyTable::controlFlag));
        QTRY_COMPARE_WITH_TIMEOUT(contents(path), QByteArray("there Hello world\n"), 10000);
        expectSelectionsRestored();
    }

    void terminals_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");
        // What the program inside does with the bytes: echo them at once, a while later, or never.
        QTest::addColumn<QString>("echo");
        const QStringList vte {u"--disable-server"_qs, u"-x"_qs};
        QTest::newRow("VTE: xfce4-terminal, echo at once") << u"xfce4-terminal"_qs << vte << u"now"_qs;
        QTest::newRow("VTE: xfce4-terminal, echo late") << u"xfce4-terminal"_qs << vte << u"late"_qs;
        QTest::newRow("VTE: xfce4-terminal, no echo") << u"xfce4-terminal"_qs << vte << u"never"_qs;
        QTest::newRow("xterm, no echo") << u"xterm"_qs << QStringList {u"-e"_qs} << u"never"_qs;
    }

    void terminals()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        QFETCH(QString, echo);
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the terminal is not installed");
        const QString text = u"echo hi"_qs;
        const QString ready = m_dir.filePath(u"ready-%1"_qs.arg(m_started + 1));
        const QString received = m_dir.filePath(u"received-%1"_qs.arg(m_started + 1));
        // The program reads exactly the pasted bytes from the terminal, raw, then keeps the
        // window open. "late" echoes them well after the paste's verdict would have looked.
        const QString echoOption = echo == u"now"_qs ? u"echo"_qs : u"-echo"_qs;
        const QString lateEcho = echo == u"late"_qs ? u"sleep 0.6; cat \"$2.part\"; "_qs : QString();
        const QString script = u"stty raw %1; : > \"$1\"; head -c %2 > \"$2.part\"; %3mv \"$2.part\" \"$2\"; "
                               u"exec sleep 60"_qs.arg(echoOption)
                                   .arg(text.toUtf8().size())
                                   .arg(lateEcho);
        QVERIFY(start(program, options << u"sh"_qs << u"-c"_qs << script << u"paste-receiver"_qs << ready << received));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 20000);
        ownEarlierSelections();

        QCOMPARE(m_paste->insert(text), InsertionOutcome::pasted);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 10000);
        QCOMPARE(contents(received), text.toUtf8());
        expectSelectionsRestored();
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestPasteIntoDesktopApps)
#include "TestPasteIntoDesktopApps.moc"
