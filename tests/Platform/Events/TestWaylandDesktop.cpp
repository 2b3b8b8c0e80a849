#include "Input/HotkeyManager.h"
#include "Input/ModifierFlags.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/EventTapsPortal.h"
#include "Platform/Events/KeyInjectorRemoteDesktop.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Windows/WorkspaceAtspi.h"
#include "Platform/Windows/WorkspaceKWin.h"

#include "Fakes/ManualMainQueue.h"
#include "support/DesktopTestMain.h"
#include "support/PasteTargetProcess.h"
#include "support/WaylandDictation.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using WaylandDictation::fileText;
using WaylandDictation::startNativeEditor;

// Runs inside a headless KWin or mutter session (scripts/lib/wayland-session.sh): keys typed
// through the compositor's remote-desktop session reach native Wayland windows, as their saved
// file or their own text says, and the workspace names the window in front.
class TestWaylandDesktop : public QObject
{
    Q_OBJECT

private:
    bool m_kwin = false;
    bool m_plasma6 = false;
    QTemporaryDir m_folder;
    std::unique_ptr<AccessibilityAtspi> m_atspi;
    std::unique_ptr<FocusAccessibilityAtspi> m_accessibility;
    std::unique_ptr<Workspace> m_workspace;
    std::unique_ptr<KeyInjectorRemoteDesktop> m_keys;

    // KDE's portal opens a session only once a window is up: it finds no screen to offer before.
    void openKeys()
    {
        m_keys->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_keys->state() == KeyInjectorRemoteDesktop::State::ready
                || m_keys->state() == KeyInjectorRemoteDesktop::State::refused,
            20000);
        QCOMPARE(m_keys->state(), KeyInjectorRemoteDesktop::State::ready);
    }

    void type(const QString& text)
    {
        for (const QChar c : text) {
            const auto code = c == QLatin1Char(' ') ? std::optional<qint64>(VirtualKey::space)
                                                    : KeyTable::keyCode(quint32(c.toLower().unicode()));
            QVERIFY2(code, qPrintable(QStringLiteral("no key for %1").arg(c)));
            QVERIFY(m_keys->postKey(*code, true));
            QVERIFY(m_keys->postKey(*code, false));
        }
    }

    QString claims() const
    {
        QStringList all;
        for (const FocusClaim& c : m_accessibility->focusClaims(1.0))
            all << QStringLiteral("%1:%2:%3:%4").arg(c.pid).arg(c.name).arg(c.claimsFocus).arg(c.frameActive);
        return all.join(QLatin1Char(' '));
    }

    bool inFront(qint64 pid) const
    {
        const std::optional<ApplicationInfo> front = m_workspace->frontmostApplication();
        return front && front->pid == pid;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("MIRVANE_TEST_WAYLAND_SESSION"))
            QSKIP("runs in the session of scripts/lib/wayland-session.sh");
        m_kwin = qgetenv("XDG_CURRENT_DESKTOP") == "KDE";
        m_plasma6 = m_kwin && qEnvironmentVariableIntValue("KDE_SESSION_VERSION") >= 6;
        m_atspi = std::make_unique<AccessibilityAtspi>();
        m_accessibility = std::make_unique<FocusAccessibilityAtspi>(m_atspi->worker());
        if (m_kwin)
            m_workspace = std::make_unique<WorkspaceKWin>();
        else
            m_workspace = std::make_unique<WorkspaceAtspi>(*m_accessibility);
        QVERIFY(m_workspace->isAvailable());
        // KDE's portal starts without asking a caller that has no app id; mutter's own interface
        // never asks.
        m_keys = std::make_unique<KeyInjectorRemoteDesktop>(
            m_kwin ? KeyInjectorRemoteDesktop::Route::portal : KeyInjectorRemoteDesktop::Route::mutter);
        // mutter's seat has no keyboard until the session's first key, and windows bind to it
        // only then: opened before any window, no key of the test is lost.
        if (!m_kwin)
            openKeys();
    }

    void typesIntoGtk4Editor()
    {
        // Plasma 6's portal refuses the session headless (answer 2); KWin's fake input, which
        // Mirvane types through there, is tested by the dictation test.
        if (m_plasma6)
            QSKIP("Plasma 6's RemoteDesktop portal refuses a headless session");
        const QString file = m_folder.filePath(QStringLiteral("gtk4.txt"));
        QProcess editor;
        QVERIFY(startNativeEditor(editor, file));
        QTRY_VERIFY2_WITH_TIMEOUT(inFront(editor.processId()), qPrintable(claims()), 30000);
        openKeys();

        type(QStringLiteral("hello wayland"));
        QVERIFY(m_keys->postChord(VirtualKey::s, KeyTable::controlFlag));
        QTRY_COMPARE_WITH_TIMEOUT(fileText(file).trimmed(), QStringLiteral("hello wayland"), 20000);
        editor.kill();
        editor.waitForFinished();
    }

    void typesIntoQtField()
    {
        // Plasma 6's portal refuses the session headless (answer 2); KWin's fake input, which
        // Mirvane types through there, is tested by the dictation test.
        if (m_plasma6)
            QSKIP("Plasma 6's RemoteDesktop portal refuses a headless session");
        PasteTargetProcess target(QStringLiteral(MIRVANE_PASTE_TARGET_APP), QStringLiteral("wayland"));
        QVERIFY(target.start());
        QCOMPARE(target.ask(QStringLiteral("field |")), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(inFront(target.pid()), 30000);
        openKeys();
        type(QStringLiteral("native qt"));
        QTRY_COMPARE_WITH_TIMEOUT(target.ask(QStringLiteral("text")), QStringLiteral("native qt"), 10000);
        target.stop();
    }

    // KDE's GlobalShortcuts portal takes the shortcuts as CreateSession's options carry them
    // (Plasma 5), or through BindShortcuts after the session (Plasma 6).
    void portalTakesTheShortcuts()
    {
        if (!m_kwin)
            QSKIP("GNOME 43 has no GlobalShortcuts portal");
        EventTapsPortal taps(QDBusConnection::sessionBus(),
            m_plasma6 ? EventTapsPortal::Binding::bindAfterCreateSession : EventTapsPortal::Binding::inCreateSession);
        QVERIFY(taps.isAvailable());
        ManualMainQueue queue;
        HotkeyManager talk(
            taps, queue, Hotkey::modifierOnly(VirtualKey::rightOption, ModifierFlag::option), [] {}, [] {});
        QSignalSpy registered(&taps, &EventTapsPortal::shortcutsRegistered);
        QVERIFY(talk.start());
        QVERIFY(registered.wait(20000));
        QVERIFY(taps.refusal().isEmpty());
    }
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestWaylandDesktop)
#include "TestWaylandDesktop.moc"
