#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorFakeInput.h"
#include "Platform/Events/KeyInjectorRemoteDesktop.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Events/PortalRequest.h"
#include "Platform/Windows/WorkspaceAtspi.h"
#include "Platform/Windows/WorkspaceKWin.h"

#include "support/DesktopDialog.h"
#include "support/DesktopTestMain.h"
#include "support/MirvaneProcess.h"
#include "support/PasteTargetProcess.h"
#include "support/WaylandDictation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

using namespace WaylandDictation;

namespace {

// Launching loads the speech model; a dictation decodes on a shared machine.
constexpr int kLaunchMs = 60000;
constexpr int kDictationMs = 60000;
const QString kClipboardBefore = QStringLiteral("the user's clipboard, kept");

// Writes `entry` as the desktop entry `name` of the user's applications.
bool installDesktopEntry(const QString& name, const QString& entry)
{
    const QString applications = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
    QFile installed(applications + QLatin1Char('/') + name);
    return QDir().mkpath(applications) && installed.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && installed.write(entry.toUtf8()) == entry.toUtf8().size();
}

} // namespace

// Runs inside a headless KWin or mutter session (scripts/lib/wayland-session.sh) within the desktop
// session, whose sound server gives the microphone: a whole dictation (the talk shortcut pressed,
// speech from the microphone, the shortcut released) must reach a native Wayland GTK 4 editor and
// a native Qt field (on KDE also kwrite, a terminal and Firefox), the user's clipboard must be put
// back, and the target must keep the focus. On KDE, Mirvane and the test both type through KWin's
// fake input, which their desktop entries ask for; the talk key goes through the GlobalShortcuts
// portal: Plasma 5 holds Right Alt, Plasma 6 tells of a modifier alone only at its release, so
// the chord Mirvane registers beside it (Ctrl+Alt+Space) is held. GNOME Shell 48 binds it through the same portal for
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
    // Plasma 6 tells of a modifier alone only at its release: the chord Mirvane adds is held.
    bool m_kwinHoldsChord = false;
    // GNOME's portal holds the talk key (GNOME Shell 48).
    bool m_portalToggle = false;
    std::unique_ptr<MirvaneProcess> m_app;
    std::unique_ptr<AccessibilityAtspi> m_atspi;
    std::unique_ptr<FocusAccessibilityAtspi> m_accessibility;
    std::unique_ptr<Workspace> m_workspace;
    // The test's own keyboard, for the editors' save and the terminal's Return, and on KDE for
    // the talk key: KWin's fake input there, mutter's remote desktop on GNOME.
    std::unique_ptr<KeyInjectorFakeInput> m_fakeInput;
    std::unique_ptr<KeyInjectorRemoteDesktop> m_remoteDesktop;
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

    KeyInjector& keys() const
    {
        if (m_fakeInput)
            return *m_fakeInput;
        return *m_remoteDesktop;
    }

    void talk(bool down)
    {
        if (m_kwinHoldsChord) {
            const std::vector<qint64> chord {VirtualKey::leftControl, VirtualKey::leftOption, VirtualKey::space};
            if (down) {
                for (qint64 key : chord)
                    QVERIFY(keys().postKey(key, true));
            } else {
                for (auto key = chord.rbegin(); key != chord.rend(); ++key)
                    QVERIFY(keys().postKey(*key, false));
            }
            return;
        }
        if (m_kwin) {
            QVERIFY(keys().postKey(VirtualKey::rightOption, down));
            return;
        }
        if (m_portalToggle) {
            QVERIFY(keys().postKey(VirtualKey::rightOption, true));
            QVERIFY(keys().postKey(VirtualKey::rightOption, false));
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
        QElapsedTimer released;
        released.start();
        talk(false);
        QVERIFY2(QTest::qWaitFor([&] { return m_app->log().count(QStringLiteral("📋 paste")) > pastes; }, kDictationMs),
            qPrintable(m_app->logEnd()));
        // A figure for the report, not a bound.
        qInfo("release → paste: %lld ms", qint64(released.elapsed()));
        QVERIFY2(inFront(target), front().constData());
        QVERIFY2(QTest::qWaitFor([this] { return clipboardText() == kClipboardBefore; }, 10000),
            qPrintable(clipboardText()));
    }

    void openRemoteDesktop()
    {
        m_remoteDesktop->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_remoteDesktop->state() == KeyInjectorRemoteDesktop::State::ready
                || m_remoteDesktop->state() == KeyInjectorRemoteDesktop::State::refused,
            20000);
        QCOMPARE(m_remoteDesktop->state(), KeyInjectorRemoteDesktop::State::ready);
    }

    // KWin reads a new desktop entry a moment after it appears, and decides for each connection
    // once: the test's own fake input, asked for anew until KWin offers it, tells when it has.
    void openFakeInput()
    {
        QVERIFY(installDesktopEntry(QStringLiteral("mirvane-test-keys.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Mirvane's test keyboard\nExec=%1\nNoDisplay=true\n"
                           "X-KDE-Wayland-Interfaces=%2\n")
                .arg(QCoreApplication::applicationFilePath(),
                    QString::fromLatin1(KeyInjectorFakeInput::interfaceName))));
        QVERIFY2(QTest::qWaitFor(
                     [this] {
                         m_fakeInput = std::make_unique<KeyInjectorFakeInput>(QStringLiteral("mirvane-test"));
                         return m_fakeInput->isAvailable();
                     },
                     kLaunchMs),
            qPrintable(m_fakeInput->failure()));
    }

    // A page whose field has the focus and holds "ready" (then the paste after it), in a
    // profile without first-run pages.
    static QStringList firefoxArguments(const QTemporaryDir& folder)
    {
        const QString page = folder.filePath(QStringLiteral("page.html"));
        const QString profile = folder.filePath(QStringLiteral("profile"));
        QDir().mkpath(profile);
        QFile html(page);
        html.open(QIODevice::WriteOnly);
        html.write("<!DOCTYPE html><meta charset=utf-8><title>dictation page</title>"
                   "<textarea id=box autofocus rows=6 cols=60>ready</textarea>"
                   "<script>const box = document.getElementById('box'); box.setSelectionRange(5, 5);</script>");
        QFile preferences(profile + QStringLiteral("/user.js"));
        preferences.open(QIODevice::WriteOnly);
        preferences.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                          "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                          "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                          "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                          "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                          "user_pref(\"app.update.enabled\", false);\n");
        return {
            QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile, QUrl::fromLocalFile(page).toString()};
    }

    // The text of the browser's focused field, over AT-SPI; empty while it has none.
    QString pageFieldText(qint64 pid) const
    {
        const AccessibilityResult<AccessibleElement> field = m_accessibility->focusedElement(pid, 2.0);
        if (!field.value)
            return {};
        return m_accessibility->value(*field.value, 2.0).value.value_or(QString());
    }

    // Dictates into the application `pid` has in front, once it is there.
    QString dictateInto(qint64 pid)
    {
        if (!QTest::qWaitFor([&] { return inFront(pid); }, 30000)) {
            QTest::qFail(front().constData(), __FILE__, __LINE__);
            return {};
        }
        dictate(pid);
        if (QTest::currentTestFailed())
            return {};
        const QString dictated = lastHistoryText().trimmed();
        if (dictated.isEmpty())
            QTest::qFail(qPrintable(m_app->logEnd()), __FILE__, __LINE__);
        return dictated;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("MIRVANE_TEST_WAYLAND_SESSION"), "run under wayland-session.sh");
        m_kwin = qgetenv("XDG_CURRENT_DESKTOP") == "KDE";
        m_kwinHoldsChord = m_kwin && qEnvironmentVariableIntValue("KDE_SESSION_VERSION") >= 6;
        m_atspi = std::make_unique<AccessibilityAtspi>();
        m_accessibility = std::make_unique<FocusAccessibilityAtspi>(m_atspi->worker());
        if (m_kwin)
            m_workspace = std::make_unique<WorkspaceKWin>(QDBusConnection::sessionBus(),
                DesktopEntryIndex::standardApplicationDirs(), QStringLiteral("mirvane-test-windows"));
        else
            m_workspace = std::make_unique<WorkspaceAtspi>(*m_accessibility);
        QVERIFY(m_workspace->isAvailable());
        QVERIFY(keepHistory());
        // Installed as the self-install installs it: the desktop knows the app id by its entry,
        // and KWin its program by the entry's Exec, which must exist.
        QString entry = fileText(QStringLiteral(MIRVANE_DESKTOP_ENTRY));
        entry.replace(QRegularExpression(QStringLiteral("^Exec=.*$"), QRegularExpression::MultilineOption),
            QStringLiteral("Exec=\"%1\" %u").arg(QStringLiteral(MIRVANE_EXECUTABLE)));
        QVERIFY(installDesktopEntry(QStringLiteral("app.mirvane.mirvane.desktop"), entry));
        if (m_kwin) {
            openFakeInput();
        } else {
            // mutter's seat has no keyboard until the session's first key, and windows bind to
            // it only then: opened before any window, no key of the test is lost.
            m_remoteDesktop = std::make_unique<KeyInjectorRemoteDesktop>(KeyInjectorRemoteDesktop::Route::mutter);
            openRemoteDesktop();
        }
        if (!m_kwin)
            QVERIFY2(
                QTest::qWaitFor([] { return portalKnowsTheEntry(); }, kLaunchMs), "the portal never found the entry");
        m_app = std::make_unique<MirvaneProcess>();
        QVERIFY2(m_app->waitForLine(QStringLiteral("mirvane: 🚀 launch finished"), kLaunchMs), qPrintable(m_app->log()));
        QVERIFY2(m_app->hasLine(m_kwin ? QStringLiteral("Wayland session on KDE Plasma")
                                       : QStringLiteral("Wayland session on GNOME")),
            qPrintable(m_app->log()));
        QVERIFY2(
            m_app->waitForLine(m_kwin ? QStringLiteral("keys are typed through KWin's fake input")
                                      : QStringLiteral("keys are typed through the desktop's remote-desktop session"),
                kLaunchMs),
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
        const QString dictated = dictateInto(editor.processId());
        if (QTest::currentTestFailed())
            return;
        QVERIFY(keys().postChord(VirtualKey::s, KeyTable::controlFlag));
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
        const QString dictated = dictateInto(target.pid());
        if (QTest::currentTestFailed())
            return;
        qInfo("dictated into Qt: %s", qPrintable(dictated));
        QCOMPARE(target.ask(QStringLiteral("text")).trimmed(), dictated);
    }

    // KDE's editor, the terminal that pastes with Ctrl+Shift+V and the browser, as a Plasma 6
    // user has them; KWin's script tells Mirvane which one is in front.
    void dictatesIntoKdeDesktopApplications_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("kwrite") << QStringLiteral("kwrite");
        QTest::newRow("terminal") << QStringLiteral("foot");
        QTest::newRow("browser") << QStringLiteral("firefox-esr");
    }
    void dictatesIntoKdeDesktopApplications()
    {
        QFETCH(QString, program);
        // KWin 5.27's virtual output crashes foot, and Firefox 115 runs there on XWayland.
        if (!m_kwinHoldsChord)
            QSKIP("KDE Plasma 6's applications");
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("not installed");
        QTemporaryDir folder;
        const QString witness = folder.filePath(QStringLiteral("dictated.txt"));
        QProcess application;
        if (program == QLatin1String("kwrite")) {
            QFile empty(witness);
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.close();
            application.start(program, {witness});
        } else if (program == QLatin1String("foot")) {
            // The line the shell reads, Return ending it, is what the terminal took.
            application.start(program,
                {QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("IFS= read -r line && printf %s \"$line\" >\"$0\""), witness});
        } else {
            application.start(program, firefoxArguments(folder));
        }
        QVERIFY(application.waitForStarted());
        if (program == QLatin1String("firefox-esr"))
            QVERIFY2(QTest::qWaitFor(
                         [&] { return pageFieldText(application.processId()) == QLatin1String("ready"); }, 60000),
                "the page's field never had the focus");
        const QString dictated = dictateInto(application.processId());
        if (QTest::currentTestFailed())
            return;
        if (program == QLatin1String("kwrite"))
            QVERIFY(keys().postChord(VirtualKey::s, KeyTable::controlFlag));
        else if (program == QLatin1String("foot"))
            QVERIFY(
                keys().postKey(VirtualKey::carriageReturn, true) && keys().postKey(VirtualKey::carriageReturn, false));
        qInfo("dictated into %s: %s", qPrintable(program), qPrintable(dictated));
        if (program == QLatin1String("firefox-esr")) {
            QVERIFY2(QTest::qWaitFor([&] { return pageFieldText(application.processId()).contains(dictated); }, 10000),
                qPrintable(pageFieldText(application.processId())));
        } else {
            QVERIFY2(QTest::qWaitFor([&] { return !fileText(witness).trimmed().isEmpty(); }, 10000),
                qPrintable(m_app->logEnd()));
            QCOMPARE(fileText(witness).trimmed(), dictated);
        }
        application.terminate();
        if (!application.waitForFinished(10000))
            application.kill();
    }
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestDictationOnWayland)
#include "TestDictationOnWayland.moc"
