#include "Platform/Events/KeyInjectorVirtualKeyboard.h"
#include "Platform/Events/KeyTable.h"
#include "support/DesktopTestMain.h"
#include "support/MirvaneProcess.h"
#include "support/PasteTargetProcess.h"
#include "support/WaylandDictation.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace WaylandDictation;

namespace {

constexpr qint64 kRightOption = 61;
constexpr qint64 kLetterS = 1;
// Launching loads the speech model; a dictation decodes on a shared machine.
constexpr int kLaunchMs = 60000;
constexpr int kDictationMs = 60000;
const QString kClipboardBefore = QStringLiteral("the user's clipboard, kept");

// The focused window as sway's own tree tells it: its app id, else its X11 class.
QString focusedWindow()
{
    QString found;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(QLatin1String("focused")).toBool()) {
            const QString appId = node.value(QLatin1String("app_id")).toString();
            found = appId.isEmpty()
                ? node.value(QLatin1String("window_properties")).toObject().value(QLatin1String("class")).toString()
                : appId;
        }
        for (const char* children : {"nodes", "floating_nodes"}) {
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject());
        }
    };
    walk(QJsonDocument::fromJson(
        run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}).toUtf8())
             .object());
    return found;
}

QString clipboardText()
{
    return run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
}

} // namespace

// sway keeps the keyboard: its bindings for Right Alt (press, and --release) run `mirvane
// shortcut talk press|release`, as the Shortcuts page tells the user. The words must reach a
// native Wayland field through the virtual keyboard and data-control, the user's clipboard must
// be put back, and neither the HUD nor anything else of Mirvane may take the focus.
class TestDictationOnSway : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MirvaneProcess> m_app;
    // The test's own keyboard on sway's seat, held for the whole run as a real one would be.
    std::unique_ptr<KeyInjectorVirtualKeyboard> m_keyboard;
    QProcess m_clipboardOwner;

    // Holds Right Alt while the microphone hears the fixture, then releases it; waits for the
    // paste. The focused window must stay `target` throughout.
    void dictate(const QString& target)
    {
        const QString firstAudio = QStringLiteral("first audio of the recording arrived");
        const qsizetype recordings = m_app->log().count(firstAudio);
        const qsizetype pastes = m_app->log().count(QStringLiteral("📋 pasted"));
        const QString pressed = QStringLiteral("shortcut command — mirvane shortcut talk press");
        const qsizetype presses = m_app->log().count(pressed);
        QVERIFY(m_keyboard->postKey(kRightOption, true));
        QVERIFY2(QTest::qWaitFor([&] { return m_app->log().count(firstAudio) > recordings; }, 10000),
            qPrintable(m_app->logEnd()));
        // sway's binding, not a key tap, started it.
        QCOMPARE(m_app->log().count(pressed), presses + 1);
        QVERIFY2(QTest::qWaitFor(overlayShown, 10000), "the HUD did not show");
        QCOMPARE(focusedWindow(), target);
        QVERIFY(speakIntoMicrophone());
        QElapsedTimer released;
        released.start();
        QVERIFY(m_keyboard->postKey(kRightOption, false));
        QVERIFY2(QTest::qWaitFor([&] { return m_app->log().count(QStringLiteral("📋 pasted")) > pastes; }, kDictationMs),
            qPrintable(m_app->logEnd()));
        // A figure for the report, not a bound.
        qInfo("release → paste: %lld ms", qint64(released.elapsed()));
        QCOMPARE(focusedWindow(), target);
        // Put back once the paste had its time, unless someone else wrote meanwhile.
        QVERIFY2(
            QTest::qWaitFor([] { return clipboardText() == kClipboardBefore; }, 10000), qPrintable(clipboardText()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString relay = qEnvironmentVariable("MIRVANE_SWAY_RELAY");
        QVERIFY2(!relay.isEmpty() && !qEnvironmentVariable("SWAYSOCK").isEmpty(), "run under with-sway-session.sh");
        for (const QString& binding : {QStringLiteral("bindsym --no-repeat Alt_R exec echo talk press > ") + relay,
                 QStringLiteral("bindsym --release Alt_R exec echo talk release > ") + relay})
            QCOMPARE(QProcess::execute(QStringLiteral("swaymsg"), {binding}), 0);
        QVERIFY(keepHistory());

        m_app = std::make_unique<MirvaneProcess>();
        QVERIFY2(m_app->waitForLine(QStringLiteral("mirvane: 🚀 launch finished"), kLaunchMs), qPrintable(m_app->log()));
        QVERIFY2(m_app->hasLine(QStringLiteral("Wayland session on sway")), qPrintable(m_app->log()));
        QVERIFY2(!m_app->hasLine(QStringLiteral("Mirvane cannot")), qPrintable(m_app->log()));
        QVERIFY2(
            m_app->waitForLine(QStringLiteral("mirvane: Parakeet model ready."), kLaunchMs), qPrintable(m_app->log()));
        m_keyboard = std::make_unique<KeyInjectorVirtualKeyboard>();
        QVERIFY2(m_keyboard->isAvailable(), qPrintable(m_keyboard->failure()));

        m_clipboardOwner.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), kClipboardBefore});
        QVERIFY(QTest::qWaitFor([] { return clipboardText() == kClipboardBefore; }, 10000));
    }

    void cleanupTestCase()
    {
        m_clipboardOwner.kill();
        m_clipboardOwner.waitForFinished();
        if (m_app)
            QCOMPARE(m_app->terminate(), 0);
    }

    // GTK 4 on Wayland; the file it saves is the witness.
    void dictatesIntoANativeGtkField()
    {
        QTemporaryDir folder;
        const QString notePath = folder.filePath(QStringLiteral("dictated.txt"));
        QProcess editor;
        QVERIFY(startNativeEditor(editor, notePath));
        QVERIFY2(QTest::qWaitFor([] { return focusedWindow() == QLatin1String("org.gnome.TextEditor"); }, 20000),
            qPrintable(focusedWindow()));

        dictate(QStringLiteral("org.gnome.TextEditor"));
        const QString dictated = lastHistoryText().trimmed();
        QVERIFY2(!dictated.isEmpty(), qPrintable(m_app->logEnd()));
        QVERIFY(m_keyboard->postChord(kLetterS, KeyTable::controlFlag));
        QVERIFY2(QTest::qWaitFor([&] { return !fileText(notePath).isEmpty(); }, 10000), "the editor saved nothing");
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
        QVERIFY2(QTest::qWaitFor([] { return focusedWindow() == QLatin1String("PasteTargetApp"); }, 20000),
            qPrintable(focusedWindow()));

        dictate(QStringLiteral("PasteTargetApp"));
        const QString dictated = lastHistoryText().trimmed();
        QVERIFY2(!dictated.isEmpty(), qPrintable(m_app->logEnd()));
        qInfo("dictated into Qt: %s", qPrintable(dictated));
        QCOMPARE(target.ask(QStringLiteral("text")).trimmed(), dictated);
    }

    // A native terminal that publishes nothing on the accessibility bus, started under an app
    // id of its own: its program's desktop entry (not its server's) says it is a terminal, so
    // both dictations go in with the terminal's chord, the second with its space; the bytes
    // the program inside reads are the witness (Ctrl+V would reach it as a byte of its own).
    void dictatesTwiceIntoANativeTerminal()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("foot")).isEmpty())
            QSKIP("foot is not installed");
        QTemporaryDir folder;
        const QString ready = folder.filePath(QStringLiteral("ready"));
        const QString received = folder.filePath(QStringLiteral("received"));
        const QString appId = QStringLiteral("org.example.FootTerm");
        QProcess terminal;
        terminal.start(QStringLiteral("foot"),
            {QStringLiteral("--app-id"), appId, QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("stty raw -echo; : > \"$1\"; exec cat > \"$2\""), QStringLiteral("paste-receiver"),
                ready, received});
        QVERIFY(terminal.waitForStarted());
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(ready) && focusedWindow() == appId; }, 20000),
            qPrintable(focusedWindow()));

        dictate(appId);
        const QString first = lastHistoryText().trimmed();
        QVERIFY2(!first.isEmpty(), qPrintable(m_app->logEnd()));
        QVERIFY2(QTest::qWaitFor([&] { return fileText(received) == first; }, 10000), qPrintable(fileText(received)));
        QVERIFY2(
            m_app->waitForLine(QStringLiteral("after Ctrl+Shift+V [Foot|foot]"), 10000), qPrintable(m_app->logEnd()));
        dictate(appId);
        // Its screen cannot be read: the space before the second, and its first letter's case,
        // follow the first paste.
        const QString both = first + QLatin1Char(' ') + lastHistoryText().trimmed();
        QVERIFY2(QTest::qWaitFor([&] { return fileText(received).compare(both, Qt::CaseInsensitive) == 0; }, 10000),
            qPrintable(fileText(received)));
        qInfo("dictated into foot: %s", qPrintable(fileText(received)));
        terminal.terminate();
        terminal.waitForFinished(5000);
    }
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestDictationOnSway)
#include "TestDictationOnSway.moc"
