// Pastes into real applications from the desktop's archive, each in a process of its own,
// and checks every paste from outside the program: the file the editor saves, the bytes a
// program inside the terminal receives, and the selections as another X client reads them.

#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/InjectedPasteKeySender.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Pasteboard/PasteboardQt.h"
#include "Platform/Windows/WorkspaceX11.h"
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

    InsertionOutcome insert(const QString& text)
    {
        Task<InsertionOutcome> task
            = Task<InsertionOutcome>::start(m_tasks, [this, text] { return m_inserter->insert(text); });
        while (!task.isFinished())
            QTest::qWait(5);
        return task.wait();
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
        while (m_workspace->frontmostApplication().value_or(ApplicationInfo {}).pid != pid) {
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
        m_pasteboard->setString(QStringLiteral("earlier"), false);
        m_primarySelection->setString(QStringLiteral("selected earlier"), false);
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
    std::unique_ptr<AccessibilityAtspi> m_atspi;
    std::unique_ptr<FocusAccessibilityAtspi> m_accessibility;
    std::unique_ptr<WorkspaceX11> m_workspace;
    std::unique_ptr<PasteboardQt> m_pasteboard;
    std::unique_ptr<PasteboardQt> m_primarySelection;
    std::unique_ptr<KeyInjectorX11> m_injector;
    std::unique_ptr<InjectedPasteKeySender> m_keys;
    std::unique_ptr<FocusLedgers> m_ledgers;
    std::unique_ptr<FocusInspector> m_focus;
    std::unique_ptr<PasteDeliveryVerifier> m_verifier;
    std::unique_ptr<CorrectionProbe> m_probe;
    std::unique_ptr<ClipboardPasteInserter> m_inserter;
    // NOTE: last, so that its tasks end before anything they use.
    TaskScope m_tasks;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mainQueue = std::make_unique<QtMainQueue>();
        m_atspi = std::make_unique<AccessibilityAtspi>();
        QVERIFY(m_atspi->isAvailable());
        m_accessibility = std::make_unique<FocusAccessibilityAtspi>(m_atspi->worker());
        m_workspace = std::make_unique<WorkspaceX11>();
        QVERIFY(m_workspace->isAvailable());
        m_pasteboard = std::make_unique<PasteboardQt>();
        m_primarySelection = std::make_unique<PasteboardQt>(PasteboardQt::Selection::primary);
        m_injector = std::make_unique<KeyInjectorX11>();
        QVERIFY(m_injector->isAvailable());
        m_keys = std::make_unique<InjectedPasteKeySender>(*m_injector);
        m_ledgers = std::make_unique<FocusLedgers>();
        m_focus = std::make_unique<FocusInspector>(
            *m_accessibility, *m_workspace, *m_mainQueue, Clock::system(), *m_ledgers);
        m_verifier = std::make_unique<PasteDeliveryVerifier>(*m_accessibility, Clock::system());
        m_probe = std::make_unique<CorrectionProbe>(*m_accessibility, Clock::system(), m_tasks, false);
        m_inserter = std::make_unique<ClipboardPasteInserter>(*m_focus, *m_verifier, *m_probe, *m_pasteboard,
            *m_primarySelection, *m_keys, *m_mainQueue, m_tasks, Clock::system());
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
        QTRY_COMPARE_WITH_TIMEOUT(m_focus->inspectFocused().target, FocusInspector::Target::editable, 20000);
        ownEarlierSelections();

        QCOMPARE(insert(u"there "_qs), InsertionOutcome::pasted);
        QVERIFY(m_injector->postChord(VirtualKey::s, KeyTable::controlFlag));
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

        QCOMPARE(insert(text), InsertionOutcome::pasted);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(received), 10000);
        QCOMPARE(contents(received), text.toUtf8());
        expectSelectionsRestored();
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestPasteIntoDesktopApps)
#include "TestPasteIntoDesktopApps.moc"
