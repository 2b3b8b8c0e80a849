// Pastes into real applications from the desktop's archive, each in a process of its own,
// and checks every paste from outside the program: the file the editor saves, the bytes a
// program inside the terminal receives, what a dialog returns, and the selections as another
// X client reads them.

#include "Platform/Accessibility/AtspiApplications.h"
#include "Platform/Accessibility/AtspiStatus.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "support/DesktopPasteStack.h"
#include "support/DesktopTestMain.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <memory>

#include <signal.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The parent of a process, 0 when it cannot be read.
qint64 parentOf(qint64 pid)
{
    // The command name in the middle may hold spaces and parentheses; the fields after it do not.
    const QByteArray stat = contents(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// The process itself or one it started: a launcher may leave the window to a child.
bool isSameOrDescendant(qint64 pid, qint64 ancestor)
{
    for (int depth = 0; pid > 1 && depth < 16; ++depth, pid = parentOf(pid)) {
        if (pid == ancestor)
            return true;
    }
    return false;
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

    // Whether the application shows a progress bar; absent when its tree cannot be read.
    std::optional<bool> showsProgressBar(qint64 pid)
    {
        return m_paste->atspi.worker()
            .submit([pid]() -> std::optional<bool> {
                GPtr<AtspiAccessible> app = atspiApplicationWithPid(pid);
                if (!app)
                    return std::nullopt;
                std::deque<GPtr<AtspiAccessible>> queue;
                queue.push_back(std::move(app));
                while (!queue.empty()) {
                    GPtr<AtspiAccessible> node = std::move(queue.front());
                    queue.pop_front();
                    GErrorHolder failure;
                    const AtspiRole role = atspi_accessible_get_role(node.get(), failure.out());
                    if (failure)
                        return std::nullopt;
                    const GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node.get()));
                    if (role == ATSPI_ROLE_PROGRESS_BAR && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING))
                        return true;
                    const QString unlisted = visitAtspiChildren(node.get(), [&queue](GPtr<AtspiAccessible>& child) {
                        queue.push_back(std::move(child));
                        return true;
                    });
                    if (!unlisted.isEmpty())
                        return std::nullopt;
                }
                return false;
            })
            .get();
    }

    // Starts the program and waits until its window is the active one.
    bool start(const QString& program, const QStringList& arguments, int timeoutMs = 20000,
        const QList<std::pair<QString, QString>>& variables = {})
    {
        m_windowOwner = 0;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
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
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            const qint64 front = m_paste->workspace.frontmostApplication().value_or(ApplicationInfo {}).pid.value_or(0);
            if (isSameOrDescendant(front, pid)) {
                m_windowOwner = front;
                return true;
            }
            if (deadline.hasExpired())
                return false;
            QTest::qWait(20);
        }
    }

    void stop()
    {
        if (m_app.state() == QProcess::NotRunning)
            return;
        if (m_windowOwner > 0 && m_windowOwner != m_app.processId())
            ::kill(pid_t(m_windowOwner), SIGTERM);
        m_app.terminate();
        if (!m_app.waitForFinished(5000)) {
            m_app.kill();
            m_app.waitForFinished(5000);
        }
    }

    // A password field takes nothing: not a paste, not the clipboard. The wait for the field has
    // shown it is told apart; a busy application may leave the paste's own question unanswered,
    // which stops the paste too.
    void expectNothingPastedInto(const AccessibleElement& field)
    {
        const InsertionOutcome outcome = m_paste->insert(u"hunter two"_qs);
        QVERIFY2(outcome == InsertionOutcome::secureField || outcome == InsertionOutcome::secureFieldUnanswered,
            qPrintable(u"outcome %1"_qs.arg(int(outcome))));
        QCOMPARE(readSelection(QStringLiteral("clipboard")), QStringLiteral("earlier"));
        QCOMPARE(readSelection(QStringLiteral("primary")), QStringLiteral("selected earlier"));
        QCOMPARE(m_paste->accessibility.numberOfCharacters(field, 2.0).value, std::optional<qint64>(0));
    }

    // The focused element once it is a password field.
    std::optional<AccessibleElement> focusedPasswordField()
    {
        const FocusInspector::Inspection inspection = m_paste->focus.inspectFocused();
        if (!inspection.isSecureField())
            return std::nullopt;
        return inspection.focused;
    }

    // Puts the user's earlier selections in place, served by this program.
    void ownEarlierSelections()
    {
        m_paste->pasteboard.setString(QStringLiteral("earlier"), false);
        m_paste->primarySelection.setString(QStringLiteral("selected earlier"), false);
        QCOMPARE(readSelection(QStringLiteral("clipboard")), QStringLiteral("earlier"));
        QCOMPARE(readSelection(QStringLiteral("primary")), QStringLiteral("selected earlier"));
    }

    // A dictation as the program pastes it: the field looked at while the key is held, the
    // first letter following the caret.
    InsertionOutcome dictate(const QString& text)
    {
        const std::optional<Task<CaretReading>> look = m_paste->inserter.readAhead();
        if (!look || !QTest::qWaitFor([&] { return look->isFinished(); }, 10000))
            return InsertionOutcome::noEditableField;
        return m_paste->insert(text, TextInserter::Hints {true, look});
    }

    // The restore has run when the clipboard reads as before again.
    void expectSelectionsRestored()
    {
        QTRY_COMPARE_WITH_TIMEOUT(readSelection(QStringLiteral("clipboard")), QStringLiteral("earlier"), 10000);
        QCOMPARE(readSelection(QStringLiteral("primary")), QStringLiteral("selected earlier"));
    }

    QTemporaryDir m_dir;
    int m_started = 0;
    // The desktop's accessibility switch as the session had it, put back at the end: the
    // browser's test turns it on.
    std::optional<bool> m_atspiEnabled;
    QProcess m_app;
    // The process whose window came to the front: the program, or a child it started.
    qint64 m_windowOwner = 0;
    std::unique_ptr<QtMainQueue> m_mainQueue;
    std::unique_ptr<DesktopPasteStack> m_paste;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_mainQueue = std::make_unique<QtMainQueue>();
        m_paste = std::make_unique<DesktopPasteStack>(*m_mainQueue);
        QVERIFY(m_paste->isAvailable());
        m_atspiEnabled = AtspiStatus::isEnabled(QDBusConnection::sessionBus(), 2000);
    }

    void cleanupTestCase()
    {
        if (m_atspiEnabled != false)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(AtspiStatus::busService),
            QString::fromLatin1(AtspiStatus::busPath), u"org.freedesktop.DBus.Properties"_qs, u"Set"_qs);
        call << QString::fromLatin1(AtspiStatus::statusInterface) << u"IsEnabled"_qs
             << QVariant::fromValue(QDBusVariant(false));
        QDBusConnection::sessionBus().call(call);
    }

    void cleanup() { stop(); }

    // Three dictations in a row, with one space between them and none at the start of the
    // field, the first letter lowered after a comma and kept after a sentence's end; mousepad
    // then goes into its read-only viewer mode, where a paste must not pass
    // for delivered although GTK reads the clipboard.
    void editors_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("viewerMode");
        // mousepad serves its window's actions on the session bus, which only the test uses.
        QTest::newRow("GTK 3: mousepad") << u"mousepad"_qs << QStringList() << true;
        QTest::newRow("GTK 4: gnome-text-editor")
            << u"gnome-text-editor"_qs << QStringList {u"--standalone"_qs} << false;
    }

    void editors()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        QFETCH(bool, viewerMode);
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the editor is not installed");
        const QString path = m_dir.filePath(program + u".txt"_qs);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\nHello world\n");
        }
        QVERIFY(start(program, options << path));
        // Ready when its own accessibility shows the file's text in the focused field, and no
        // progress bar: gnome-text-editor takes keys while it loads, and until the load is over
        // it ignores the save key. The first answer that shows it ends the wait: QTRY would ask
        // once more, and on a busy machine one answer in a while times out.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const FocusInspector::Inspection inspection = m_paste->focus.inspectFocused();
                if (inspection.target != FocusInspector::Target::editable || !inspection.focused)
                    return false;
                const std::optional<QString> text = m_paste->accessibility.value(*inspection.focused, 2.0).value;
                return text && text->trimmed() == u"Hello world"_qs && showsProgressBar(m_app.processId()) == false;
            },
            20000));
        ownEarlierSelections();

        QCOMPARE(dictate(u"The young man,"_qs), InsertionOutcome::pasted);
        expectSelectionsRestored();
        QCOMPARE(dictate(u"The quick fox."_qs), InsertionOutcome::pasted);
        expectSelectionsRestored();
        QCOMPARE(dictate(u"The end."_qs), InsertionOutcome::pasted);
        QVERIFY(m_paste->injector.postChord(VirtualKey::s, KeyTable::controlFlag));
        QTRY_COMPARE_WITH_TIMEOUT(
            contents(path), QByteArray("The young man, the quick fox. The end.\nHello world\n"), 10000);
        expectSelectionsRestored();
        if (!viewerMode)
            return;

        QProcess action;
        action.start(u"gdbus"_qs,
            {u"call"_qs, u"--session"_qs, u"--dest"_qs, u"org.xfce.mousepad"_qs, u"--object-path"_qs,
                u"/org/xfce/mousepad/window/1"_qs, u"--method"_qs, u"org.gtk.Actions.Activate"_qs,
                u"document.viewer-mode"_qs, u"[]"_qs, u"{}"_qs});
        QVERIFY(action.waitForFinished(10000));
        QCOMPARE(action.exitCode(), 0);
        const FocusInspector::Inspection inspection = m_paste->focus.inspectFocused();
        QVERIFY(inspection.focused);
        const std::optional<QString> before = m_paste->accessibility.value(*inspection.focused, 2.0).value;
        QVERIFY(before);
        const InsertionOutcome outcome = m_paste->insert(u"Lost words."_qs);
        QVERIFY2(outcome == InsertionOutcome::targetUnchanged || outcome == InsertionOutcome::unconfirmed,
            "the paste into the read-only view passed for delivered");
        QCOMPARE(m_paste->accessibility.value(*inspection.focused, 2.0).value, before);
        expectSelectionsRestored();
    }

    // A word processor announces only the pane around its document; the paragraph with the
    // caret lies in a document that manages its descendants. Both dictations are confirmed
    // there, and the saved document holds them.
    void wordProcessor()
    {
        if (QStandardPaths::findExecutable(u"soffice"_qs).isEmpty())
            QSKIP("LibreOffice is not installed");
        // A flat OpenDocument file saves as it is, without asking which format to keep.
        const QString path = m_dir.filePath(u"letter.fodt"_qs);
        QVERIFY(writeFile(path,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.3\" "
            "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
            "<office:body><office:text><text:p/><text:p>Hello world</text:p></office:text></office:body>"
            "</office:document>\n"));
        // The start's own dialog would take the focus from the document.
        const QString profile = m_dir.filePath(u"home-%1/config/libreoffice/4/user"_qs.arg(m_started + 1));
        QVERIFY(QDir().mkpath(profile));
        QVERIFY(writeFile(profile + u"/registrymodifications.xcu"_qs,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
            "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" "
            "oor:op=\"fuse\"><value>false</value></prop></item></oor:items>\n"));
        // Its GTK 3 face is the one on the accessibility bus.
        QVERIFY(start(
            u"soffice"_qs, {u"--norestore"_qs, u"--nologo"_qs, path}, 90000, {{u"SAL_USE_VCLPLUGIN"_qs, u"gtk3"_qs}}));
        // Ready when the empty first paragraph has the caret.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const FocusInspector::Inspection inspection = m_paste->focus.inspectFocused();
                return inspection.target == FocusInspector::Target::editable && inspection.focused
                    && m_paste->accessibility.value(*inspection.focused, 2.0).value == QString();
            },
            60000));
        ownEarlierSelections();

        QCOMPARE(dictate(u"The young man."_qs), InsertionOutcome::pasted);
        expectSelectionsRestored();
        QCOMPARE(dictate(u"The quick fox."_qs), InsertionOutcome::pasted);
        expectSelectionsRestored();
        QVERIFY(m_paste->injector.postChord(VirtualKey::s, KeyTable::controlFlag));
        QTRY_VERIFY_WITH_TIMEOUT(contents(path).contains(">The young man. The quick fox.</text:p>"), 20000);
        QVERIFY(contents(path).contains(">Hello world</text:p>"));
    }

    // Password fields take no paste: a page's password input that the page calls a text box
    // (the browser still marks it as a password), and a password dialog. The browser keeps
    // its accessibility tree to itself until asked for it, as assistive tools ask.
    void passwordFieldsInABrowser()
    {
        if (QStandardPaths::findExecutable(u"firefox-esr"_qs).isEmpty())
            QSKIP("the browser is not installed");
        const QString page = m_dir.filePath(u"passwords.html"_qs);
        {
            QFile file(page);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<input type=password role=textbox> <input autofocus value=plain>");
        }
        // A fresh profile would open its first-run pages beside the test's.
        const QString profile = m_dir.filePath(u"firefox-profile"_qs);
        QVERIFY(QDir().mkpath(profile));
        {
            QFile prefs(profile + u"/user.js"_qs);
            QVERIFY(prefs.open(QIODevice::WriteOnly));
            prefs.write("user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                        "user_pref(\"datareporting.policy.dataSubmissionPolicyBypassNotification\", true);\n"
                        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n");
        }
        QVERIFY(start(u"firefox-esr"_qs,
            {u"--no-remote"_qs, u"--profile"_qs, profile, QUrl::fromLocalFile(page).toString()}, 60000));
        // The tree is built once asked for; the key that moves the focus waits until the page's
        // autofocus input has it, or it would move from wherever a loading page had it: the
        // window of a loading page takes text too, and the input takes the focus after the key.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const FocusInspector::Inspection inspection = m_paste->focus.inspectFocused();
                return inspection.focused
                    && m_paste->accessibility.value(*inspection.focused, 2.0).value == u"plain"_qs;
            },
            60000));
        QVERIFY(m_paste->injector.postChord(VirtualKey::tab, KeyTable::shiftFlag));
        std::optional<AccessibleElement> field;
        QVERIFY(QTest::qWaitFor([&] { return (field = focusedPasswordField()).has_value(); }, 10000));
        ownEarlierSelections();
        expectNothingPastedInto(*field);
    }

    void passwordDialog()
    {
        if (QStandardPaths::findExecutable(u"zenity"_qs).isEmpty())
            QSKIP("zenity is not installed");
        QVERIFY(start(u"zenity"_qs, {u"--password"_qs}));
        std::optional<AccessibleElement> field;
        QVERIFY(QTest::qWaitFor([&] { return (field = focusedPasswordField()).has_value(); }, 20000));
        ownEarlierSelections();
        expectNothingPastedInto(*field);
        // The dialog returns what its field holds.
        QVERIFY(m_paste->injector.postChord(VirtualKey::carriageReturn, 0));
        QVERIFY(m_app.waitForFinished(10000));
        QCOMPARE(m_app.readAllStandardOutput(), QByteArray("\n"));
    }

    // A second dictation gets its space: from the screen where it shows the first, from the
    // first paste where the terminal publishes nothing to read (xterm) or its screen shows
    // nothing before the caret (a program that does not echo).
    void terminals_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("options");
        // What the program inside does with the bytes: echo them at once, a while later, or never.
        QTest::addColumn<QString>("echo");
        // The dictations, and the bytes the program must receive.
        QTest::addColumn<QStringList>("dictations");
        QTest::addColumn<QString>("received");
        const QStringList vte {u"--disable-server"_qs, u"-x"_qs};
        const QStringList one {u"echo hi"_qs};
        const QStringList two {u"echo hi"_qs, u"ls"_qs};
        QTest::newRow("VTE: xfce4-terminal, echo at once") << u"xfce4-terminal"_qs << vte << u"now"_qs << one << one[0];
        QTest::newRow("VTE: xfce4-terminal, echo late") << u"xfce4-terminal"_qs << vte << u"late"_qs << one << one[0];
        QTest::newRow("VTE: xfce4-terminal, no echo") << u"xfce4-terminal"_qs << vte << u"never"_qs << one << one[0];
        QTest::newRow("xterm, no echo") << u"xterm"_qs << QStringList {u"-e"_qs} << u"never"_qs << one << one[0];
        QTest::newRow("VTE: xfce4-terminal, second dictation")
            << u"xfce4-terminal"_qs << vte << u"now"_qs << two << u"echo hi ls"_qs;
        QTest::newRow("VTE: xfce4-terminal, no echo, second dictation")
            << u"xfce4-terminal"_qs << vte << u"never"_qs << two << u"echo hi ls"_qs;
        QTest::newRow("xterm, second dictation")
            << u"xterm"_qs << QStringList {u"-e"_qs} << u"now"_qs << two << u"echo hi ls"_qs;
    }

    void terminals()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, options);
        QFETCH(QString, echo);
        QFETCH(QStringList, dictations);
        QFETCH(QString, received);
        if (QStandardPaths::findExecutable(program).isEmpty())
            QSKIP("the terminal is not installed");
        const QString ready = m_dir.filePath(u"ready-%1"_qs.arg(m_started + 1));
        const QString receivedPath = m_dir.filePath(u"received-%1"_qs.arg(m_started + 1));
        // The program reads exactly the pasted bytes from the terminal, raw, then keeps the
        // window open. "late" echoes them well after the paste's verdict would have looked.
        const QString echoOption = echo == u"now"_qs ? u"echo"_qs : u"-echo"_qs;
        const QString lateEcho = echo == u"late"_qs ? u"sleep 0.6; cat \"$2.part\"; "_qs : QString();
        const QString script = u"stty raw %1; : > \"$1\"; head -c %2 > \"$2.part\"; %3mv \"$2.part\" \"$2\"; "
                               u"exec sleep 60"_qs.arg(echoOption)
                                   .arg(received.toUtf8().size())
                                   .arg(lateEcho);
        QVERIFY(
            start(program, options << u"sh"_qs << u"-c"_qs << script << u"paste-receiver"_qs << ready << receivedPath));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 20000);
        ownEarlierSelections();

        for (const QString& text : dictations) {
            QCOMPARE(m_paste->insert(text), InsertionOutcome::pasted);
            expectSelectionsRestored();
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(receivedPath), 10000);
        QCOMPARE(contents(receivedPath), received.toUtf8());
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestPasteIntoDesktopApps)
#include "TestPasteIntoDesktopApps.moc"
