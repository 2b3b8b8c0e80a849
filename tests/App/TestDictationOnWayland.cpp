#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorRemoteDesktop.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Events/PortalRequest.h"
#include "Platform/Windows/WorkspaceAtspi.h"
#include "Platform/Windows/WorkspaceKWin.h"

#include "support/DesktopDialog.h"
#include "support/DesktopTestMain.h"
#include "support/MirvaneProcess.h"
#include "support/PasteTargetProcess.h"
#include "support/PortalKeycodes.h"
#include "support/WaylandDictation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace WaylandDictation;

namespace {

// Launching loads the speech model; a dictation decodes on a shared machine.
constexpr int kLaunchMs = 60000;
constexpr int kDictationMs = 60000;
const QString kClipboardBefore = QStringLiteral("the user's clipboard, kept");
// linux/input-event-codes.h
constexpr int kEvdevRightAlt = 100;

} // namespace

// Runs inside a headless KWin or mutter session (scripts/lib/wayland-session.sh) within the desktop
// session, whose sound server gives the microphone: a whole dictation (the talk shortcut pressed,
// speech from the microphone, the shortcut released) must reach a native Wayland GTK 4 editor and
// a native Qt field, the user's clipboard must be put back, and the target must keep the focus.
// On KDE the talk key is held through the GlobalShortcuts portal, pressed and released on a
// remote-desktop keyboard of the test's own. GNOME Shell 48 binds it through the same portal for
// an application installed with its desktop entry, once the user adds it in GNOME's dialog
// (the test presses "Add"), and sends only the presses of a modifier alone: Right Alt is tapped
// to start and again to stop. Elsewhere GNOME gives no global shortcuts: the desktop's custom
// shortcut runs `mirvane shortcut talk toggle`, as the Shortcuts page tells the user, and the
// test runs that command.
class TestDictationOnWayland : public QObject
{
    Q_OBJECT

private:
    bool m_kwin = false;
    // GNOME's portal holds the talk key (GNOME Shell 48).
    bool m_portalToggle = false;
    std::unique_ptr<MirvaneProcess> m_app;
    std::unique_ptr<AccessibilityAtspi> m_atspi;
    std::unique_ptr<FocusAccessibilityAtspi> m_accessibility;
    std::unique_ptr<Workspace> m_workspace;
    // The test's own keyboards: for the editor's save, and on KDE for the talk key.
    std::unique_ptr<KeyInjectorRemoteDesktop> m_keys;
    PortalKeycodes m_keycodes;
    QProcess m_clipboardOwner;

    bool inFront(qint64 pid) const
    {
        const std::optional<ApplicationInfo> front = m_workspace->frontmostApplication();
        return front && front->pid == pid;
    }

    // The portal reads new desktop entries a moment after they appear: whether it knows Mirvane's,
    // asked on a connection of its own (an app id is the connection's for good). A portal with
    // no host registry (GNOME 43) knows none, and nothing is to wait for.
    static bool portalKnowsTheEntry()
    {
        static int attempt = 0;
        const QString name = QStringLiteral("registry-probe-%1").arg(++attempt);
        bool known = false;
        {
            QDBusConnection probe
                = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), name);
            QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service),
                QString::fromLatin1(PortalRequest::path), QStringLiteral("org.freedesktop.host.portal.Registry"),
                QStringLiteral("Register"));
            call << QStringLiteral("app.mirvane.mirvane") << QVariantMap();
            const QDBusMessage reply = probe.call(call);
            known = reply.type() == QDBusMessage::ReplyMessage
                || reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface")
                || reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
        }
        QDBusConnection::disconnectFromBus(name);
        return known;
    }

    // What is in front instead, for a failure's message.
    QByteArray front() const
    {
        const std::optional<ApplicationInfo> front = m_workspace->frontmostApplication();
        return front ? QStringLiteral("%1 (%2)")
                           .arg(front->name.value_or(QString()), QString::number(front->pid.value_or(0)))
                           .toUtf8()
                     : QByteArray("nothing");
    }

    QString clipboardText() const
    {
        // KWin offers data-control to any client; mutter bridges its X11 clipboard, which
        // Mirvane uses there.
        return m_kwin ? run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")})
                      : run(QStringLiteral("xclip"),
                          {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    }

    void talk(bool down)
    {
        if (m_kwin) {
            QVERIFY(m_keycodes.post(kEvdevRightAlt, down));
            return;
        }
        if (m_portalToggle) {
            QVERIFY(m_keys->postKey(VirtualKey::rightOption, true));
            QVERIFY(m_keys->postKey(VirtualKey::rightOption, false));
            return;
        }
        QCOMPARE(QProcess::execute(QStringLiteral(MIRVANE_EXECUTABLE),
                     {QStringLiteral("shortcut"), QStringLiteral("talk"), QStringLiteral("toggle")}),
            0);
    }

    // Presses the talk shortcut, speaks, releases it and waits for the paste; `target` must keep
    // the focus throughout.
    void dictate(qint64 target)
    {
        const QString firstAudio = QStringLiteral("first audio of the recording arrived");
        const qsizetype recordings = m_app->log().count(firstAudio);
        // Delivered, confirmed or not: the editor's accessibility can answer too late on a busy
        // machine for Mirvane's check, and the witness after the dictation tells.
        const qsizetype pastes = m_app->log().count(QStringLiteral("📋 paste"));
        talk(true);
        QVERIFY2(QTest::qWaitFor([&] { return m_app->log().count(firstAudio) > recordings; }, 10000),
            qPrintable(m_app->logEnd()));
        QVERIFY2(QTest::qWaitFor(overlayShown, 10000), "the HUD did not show");
        QVERIFY2(inFront(target), front().constData());
        QVERIFY(speakIntoMicrophone());
        talk(false);
        QVERIFY2(QTest::qWaitFor([&] { return m_app->log().count(QStringLiteral("📋 paste")) > pastes; }, kDictationMs),
            qPrintable(m_app->logEnd()));
        QVERIFY2(inFront(target), front().constData());
        QVERIFY2(QTest::qWaitFor([this] { return clipboardText() == kClipboardBefore; }, 10000),
            qPrintable(clipboardText()));
    }

    // KDE's portal opens a session only once a window is up: it finds no screen to offer before.
    void openKeys()
    {
        if (m_keys->isAvailable())
            return;
        m_keys->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_keys->state() == KeyInjectorRemoteDesktop::State::ready
                || m_keys->state() == KeyInjectorRemoteDesktop::State::refused,
            20000);
        QCOMPARE(m_keys->state(), KeyInjectorRemoteDesktop::State::ready);
        if (m_kwin)
            QVERIFY(m_keycodes.open(20000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("MIRVANE_TEST_WAYLAND_SESSION"), "run under wayland-session.sh");
        m_kwin = qgetenv("XDG_CURRENT_DESKTOP") == "KDE";
        m_atspi = std::make_unique<AccessibilityAtspi>();
        m_accessibility = std::make_unique<FocusAccessibilityAtspi>(m_atspi->worker());
        if (m_kwin)
            m_workspace = std::make_unique<WorkspaceKWin>(QDBusConnection::sessionBus(),
                DesktopEntryIndex::standardApplicationDirs(), QStringLiteral("mirvane-test-windows"));
        else
            m_workspace = std::make_unique<WorkspaceAtspi>(*m_accessibility);
        QVERIFY(m_workspace->isAvailable());
        m_keys = std::make_unique<KeyInjectorRemoteDesktop>(
            m_kwin ? KeyInjectorRemoteDesktop::Route::portal : KeyInjectorRemoteDesktop::Route::mutter);
        // mutter's seat has no keyboard until the session's first key, and windows bind to it
        // only then: opened before any window, no key of the test is lost.
        if (!m_kwin)
            openKeys();

        QVERIFY(keepHistory());
        // Installed as the self-install installs it: the desktop knows the app id by its entry,
        // whose program must exist.
        const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QVERIFY(QDir().mkpath(applications));
        QString entry = fileText(QStringLiteral(MIRVANE_DESKTOP_ENTRY));
        entry.replace(QRegularExpression(QStringLiteral("^Exec=.*$"), QRegularExpression::MultilineOption),
            QStringLiteral("Exec=\"%1\" %u").arg(QStringLiteral(MIRVANE_EXECUTABLE)));
        QFile installed(applications + QStringLiteral("/app.mirvane.mirvane.desktop"));
        QVERIFY(installed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(installed.write(entry.toUtf8()) == entry.toUtf8().size());
        installed.close();
        if (!m_kwin)
            QVERIFY2(
                QTest::qWaitFor([] { return portalKnowsTheEntry(); }, kLaunchMs), "the portal never found the entry");
        m_app = std::make_unique<MirvaneProcess>();
        QVERIFY2(m_app->waitForLine(QStringLiteral("mirvane: 🚀 launch finished"), kLaunchMs), qPrintable(m_app->log()));
        QVERIFY2(m_app->hasLine(m_kwin ? QStringLiteral("Wayland session on KDE Plasma")
                                       : QStringLiteral("Wayland session on GNOME")),
            qPrintable(m_app->log()));
        QVERIFY2(m_app->waitForLine(
                     QStringLiteral("keys are typed through the desktop's remote-desktop session"), kLaunchMs),
            qPrintable(m_app->log()));
        QVERIFY2(
            m_app->waitForLine(QStringLiteral("mirvane: Parakeet model ready."), kLaunchMs), qPrintable(m_app->log()));
        // GNOME's shell binds the portal's shortcuts; mutter alone does not.
        m_portalToggle = !m_kwin
            && QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.gnome.Shell"))
            && m_app->hasLine(QStringLiteral("the desktop asks the user to add Mirvane's shortcuts"));
        if (m_portalToggle)
            QVERIFY2(QTest::qWaitFor(
                         [this] {
                             return DesktopDialog::press(
                                 m_atspi->worker(), QStringLiteral("global-shortcuts-provider"), QStringLiteral("Add"));
                         },
                         kLaunchMs),
                qPrintable(m_app->log()));
        if (m_kwin || m_portalToggle)
            QVERIFY2(
                m_app->waitForLine(QStringLiteral("global shortcuts registered with the desktop portal"), kLaunchMs),
                qPrintable(m_app->log()));

        if (m_kwin)
            m_clipboardOwner.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), kClipboardBefore});
        else
            m_clipboardOwner.start(QStringLiteral("xclip"),
                {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet")});
        QVERIFY(m_clipboardOwner.waitForStarted());
        if (!m_kwin) {
            m_clipboardOwner.write(kClipboardBefore.toUtf8());
            m_clipboardOwner.closeWriteChannel();
        }
        QVERIFY(QTest::qWaitFor([this] { return clipboardText() == kClipboardBefore; }, 10000));
    }

    void cleanupTestCase()
    {
        m_clipboardOwner.kill();
        m_clipboardOwner.waitForFinished();
        if (m_app) {
            QVERIFY2(!m_app->hasLine(QStringLiteral("Mirvane cannot")), qPrintable(m_app->log()));
            // The portal, not a command, held the talk key.
            if (m_kwin || m_portalToggle)
                QVERIFY(!m_app->hasLine(QStringLiteral("shortcut command")));
            QCOMPARE(m_app->terminate(), 0);
        }
    }

    // GTK 4 on Wayland; the file it saves is the witness.
    void dictatesIntoANativeGtkField()
    {
        QTemporaryDir folder;
        const QString notePath = folder.filePath(QStringLiteral("dictated.txt"));
        QProcess editor;
        QVERIFY(startNativeEditor(editor, notePath));
        QVERIFY(QTest::qWaitFor([&] { return inFront(editor.processId()); }, 30000));
        openKeys();

        dictate(editor.processId());
        if (QTest::currentTestFailed())
            return;
        const QString dictated = lastHistoryText().trimmed();
        QVERIFY2(!dictated.isEmpty(), qPrintable(m_app->logEnd()));
        QVERIFY(m_keys->postChord(VirtualKey::s, KeyTable::controlFlag));
        QVERIFY2(QTest::qWaitFor([&] { return !fileText(notePath).isEmpty(); }, 10000), qPrintable(m_app->logEnd()));
        qInfo("dictated into GTK 4: %s", qPrintable(dictated));
        QCOMPARE(fileText(notePath).trimmed(), dictated);
        editor.terminate();
        editor.waitForFinished(5000);
    }

    // Qt on Wayland; the field's own report of its text is the witness.
    void dictatesIntoANativeQtField()
    {
        PasteTargetProcess target(QStringLiteral(MIRVANE_PASTE_TARGET_APP), QStringLiteral("wayland"));
        QVERIFY(target.start());
        QCOMPARE(target.ask(QStringLiteral("field |0")), QStringLiteral("ok"));
        QVERIFY(QTest::qWaitFor([&] { return inFront(target.pid()); }, 30000));
        openKeys();

        dictate(target.pid());
        if (QTest::currentTestFailed())
            return;
        const QString dictated = lastHistoryText().trimmed();
        QVERIFY2(!dictated.isEmpty(), qPrintable(m_app->logEnd()));
        qInfo("dictated into Qt: %s", qPrintable(dictated));
        QCOMPARE(target.ask(QStringLiteral("text")).trimmed(), dictated);
    }
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestDictationOnWayland)
#include "TestDictationOnWayland.moc"
