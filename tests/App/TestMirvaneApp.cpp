#include "Eval/EvalWER.h"
#include "Platform/Accessibility/AtspiApplications.h"
#include "Platform/Accessibility/AtspiWorker.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/Paths.h"
#include "support/DesktopTestMain.h"
#include "support/MirvaneProcess.h"
#include "support/ModelHubTestServer.h"
#include "support/Screenshots.h"
#include "support/SpeechRecordings.h"
#include "support/TestFixtures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <memory>
#include <optional>

#include <csignal>

namespace {

// Stored key codes: Right Option (Alt_R), Left Option (Alt_L) and the letter S.
constexpr qint64 kRightOption = 61;
constexpr qint64 kLeftOption = 58;
constexpr qint64 kLetterS = 1;
// Launching loads the speech model; a dictation decodes on a shared machine.
constexpr int kLaunchMs = 60000;
constexpr int kDictationMs = 60000;

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Polls `check` until it holds or the deadline passes; each poll asks the X server or a file
// for its state, so this waits for readiness, not for time.
bool waitUntil(const std::function<bool()>& check, int ms)
{
    return QTest::qWaitFor(check, ms);
}

// Whether the tray host's panel has an embedded window of class "mirvane".
bool trayHoldsMirvane()
{
    const QStringList tree
        = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split(QLatin1Char('\n'));
    qsizetype panelIndent = -1;
    for (const QString& line : tree) {
        const qsizetype indent = line.size() - line.trimmed().size();
        if (line.contains(QLatin1String("(\"panel\" \"trayer\")"))) {
            panelIndent = indent;
            continue;
        }
        if (panelIndent >= 0 && indent <= panelIndent && !line.trimmed().isEmpty())
            panelIndent = -1;
        if (panelIndent >= 0 && line.contains(QLatin1String("(\"mirvane\" \"mirvane\")")))
            return true;
    }
    return false;
}

// Whether the window manager has taken on the control window (a normal window titled "mirvane"),
// and so decided whether it gets the focus.
bool controlWindowIsViewable()
{
    const QString clients = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
    QRegularExpressionMatchIterator ids = QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(clients);
    while (ids.hasNext()) {
        const QString window = run(QStringLiteral("xprop"),
            {QStringLiteral("-id"), ids.next().captured(0), QStringLiteral("WM_NAME"),
                QStringLiteral("_NET_WM_WINDOW_TYPE")});
        if (window.contains(QLatin1String(" = \"mirvane\""))
            && window.contains(QLatin1String("_NET_WM_WINDOW_TYPE_NORMAL")))
            return true;
    }
    return false;
}

QString activeWindowName()
{
    const QString active
        = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("(0x[0-9a-f]+)")).match(active);
    if (!id.hasMatch())
        return {};
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), id.captured(1), QStringLiteral("WM_NAME")});
}

// Presses `key` and waits until the recording it starts logs `recordingLine` and its stream
// delivers audio: sound played into the microphone before that is not in the recording.
bool startRecording(MirvaneProcess& app, KeyInjectorX11& keys, qint64 key, const QString& recordingLine)
{
    const QString firstAudio = QStringLiteral("mirvane: 🎙 first audio of the recording arrived");
    const qsizetype before = app.log().count(firstAudio);
    const qsizetype recordings = app.log().count(recordingLine);
    if (!keys.postKey(key, true))
        return false;
    return waitUntil(
        [&] {
            const QString log = app.log();
            return log.count(recordingLine) > recordings && log.count(firstAudio) > before;
        },
        10000);
}

// The usage ledger the program keeps in the session's keyring.
const QStringList kUsageLedger {QStringLiteral("service"), QStringLiteral("app.mirvane.usage"),
    QStringLiteral("account"), QStringLiteral("usage-ledger")};

void clearUsageLedger()
{
    run(QStringLiteral("secret-tool"), QStringList {QStringLiteral("clear")} + kUsageLedger);
}

int ledgerDictationCount()
{
    const QString ledger = run(QStringLiteral("secret-tool"), QStringList {QStringLiteral("lookup")} + kUsageLedger);
    return QJsonDocument::fromJson(ledger.toUtf8()).object().value(QStringLiteral("dictationCount")).toInt();
}

QString dataFolder()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/mirvane");
}

QJsonArray historyEntries()
{
    QFile file(dataFolder() + QStringLiteral("/history.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QJsonObject notesFile()
{
    return QJsonDocument::fromJson(fileText(dataFolder() + QStringLiteral("/notes.json")).toUtf8()).object();
}

// The whole screen, for a person to look at, when the run asks for screenshots.
void saveScreenshot(const QString& name)
{
    if (Screenshots::wanted())
        run(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QDir(Screenshots::folder()).filePath(name)});
}

// Plays a recording (by default the spoken fixture) into the test session's microphone; true
// when all of it played. paplay returns once the sound server has played the whole file.
bool speakIntoMicrophone(const QString& path = TestFixtures::path(QStringLiteral("speech/mirvane-is-ready.wav")))
{
    QProcess playback;
    playback.start(QStringLiteral("paplay"),
        {QStringLiteral("--device=") + qEnvironmentVariable("MIRVANE_TEST_MIC_SINK", QStringLiteral("mic_sink")),
            path});
    return playback.waitForFinished(30000) && playback.exitCode() == 0;
}

// An element of a program's interface found by its accessible name over the accessibility bus,
// whether it is on screen or not.
struct NamedElement
{
    bool showing = false;
    QString text;
};

std::optional<NamedElement> findNamedElement(AtspiWorker& worker, qint64 pid, const QString& name)
{
    return worker
        .submit([pid, name]() -> std::optional<NamedElement> {
            GPtr<AtspiAccessible> app = atspiApplicationWithPid(pid);
            if (!app)
                return std::nullopt;
            std::deque<GPtr<AtspiAccessible>> queue;
            queue.push_back(std::move(app));
            // A control window has a few hundred elements; the walk stops well past that, and
            // gives up on a program that answers too slowly to be walked.
            const QDeadlineTimer deadline(10000);
            for (int visited = 0; !queue.empty() && visited < 5000 && !deadline.hasExpired(); ++visited) {
                GPtr<AtspiAccessible> node = std::move(queue.front());
                queue.pop_front();
                GErrorHolder nameFailure;
                gchar* nodeName = atspi_accessible_get_name(node.get(), nameFailure.out());
                const bool named = nodeName && QString::fromUtf8(nodeName) == name;
                g_free(nodeName);
                if (named) {
                    NamedElement found;
                    GPtr<AtspiStateSet> states(atspi_accessible_get_state_set(node.get()));
                    found.showing = states && atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING);
                    GPtr<AtspiText> text(atspi_accessible_get_text_iface(node.get()));
                    if (text) {
                        GErrorHolder countFailure;
                        const gint count = atspi_text_get_character_count(text.get(), countFailure.out());
                        GErrorHolder textFailure;
                        gchar* contents = atspi_text_get_text(text.get(), 0, count, textFailure.out());
                        found.text = QString::fromUtf8(contents ? contents : "");
                        g_free(contents);
                    }
                    return found;
                }
                queueAtspiChildren(node.get(), queue);
            }
            return std::nullopt;
        })
        .get();
}

} // namespace

class TestMirvaneApp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every run starts from empty settings and stores; the session's keyring outlives runs.
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).removeRecursively();
        QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
        clearUsageLedger();
        QVERIFY(QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mirvane")));
        m_trayHost.start(QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                QStringLiteral("24")});
        QVERIFY2(m_trayHost.waitForStarted(), "trayer did not start");
        QVERIFY2(waitUntil(
                     [] {
                         return run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                             .contains(QLatin1String("(\"panel\" \"trayer\")"));
                     },
                     10000),
            "the tray host's panel did not appear");
    }

    void cleanupTestCase()
    {
        // The session outlives this test: the desktop tests after it start with accessibility
        // off, as they expect.
        setSessionAccessibility(false);
        m_trayHost.terminate();
        m_trayHost.waitForFinished(5000);
    }

    // Launch, the status item in the tray, a callback link and a reopen from second launches,
    // and an orderly quit on SIGTERM. Started as at login, with no launcher's token, the control
    // window leaves the keyboard with the terminal the user types in; a reopen brings it forward.
    void launchesIntoTrayAndForwardsSecondLaunches()
    {
        QProcess terminal;
        terminal.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("typing-here")});
        QVERIFY(terminal.waitForStarted());
        QVERIFY2(waitUntil([] { return activeWindowName().contains(QLatin1String("typing-here")); }, 20000),
            qPrintable(activeWindowName()));

        MirvaneProcess app;
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 🚀 launch finished — icon shown"), kLaunchMs),
            qPrintable(app.log()));
        QVERIFY2(waitUntil(controlWindowIsViewable, 20000), "the control window was not shown");
        QVERIFY2(activeWindowName().contains(QLatin1String("typing-here")), qPrintable(activeWindowName()));
        QVERIFY2(
            app.hasLine(QStringLiteral("mirvane: 🩺 install diagnostics — location=other")), qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: hotkey installed — hold Right Alt"), kLaunchMs),
            qPrintable(app.log()));
        QVERIFY2(waitUntil(trayHoldsMirvane, 10000), "the status item was not embedded in the tray");

        // The link's code must never reach the log of either process.
        const QString link = QStringLiteral("mirvane://auth?code=secret-code-4711&state=abc");
        MirvaneProcess second({link});
        QCOMPARE(second.finish(), std::optional<int>(0));
        QVERIFY2(second.hasLine(QStringLiteral("handed over 1 link")), qPrintable(second.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 🔗 callback link received — host=auth"), 10000),
            qPrintable(app.log()));

        MirvaneProcess reopen;
        QCOMPARE(reopen.finish(), std::optional<int>(0));
        QVERIFY2(app.waitForLine(QStringLiteral("reopen requested"), 10000), qPrintable(app.log()));
        QVERIFY2(waitUntil([] { return activeWindowName().contains(QLatin1String("\"mirvane\"")); }, 20000),
            qPrintable(activeWindowName()));
        terminal.terminate();
        terminal.waitForFinished(5000);

        QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));
        QVERIFY2(
            app.hasLine(QStringLiteral("mirvane: ⏻ quitting — writing what is pending")), qPrintable(app.log()));
        QVERIFY(!app.log().contains(QLatin1String("secret-code-4711")));
        QVERIFY(!second.log().contains(QLatin1String("secret-code-4711")));
    }

    // Right Alt held, the microphone hears a clear read sentence, release: the neural engine's
    // words land in a real editor close to what was said, history and usage record them, and a
    // SIGTERM right after keeps both on disk.
    void dictationPastesIntoEditorAndSurvivesSigterm()
    {
        const std::vector<SpeechRecordings::Recording> sentences = SpeechRecordings::librivox();
        QVERIFY2(!sentences.empty(), "pocketsphinx-testdata is not installed");
        // 22 words read by a person, 7 seconds.
        const SpeechRecordings::Recording& spoken = sentences.front();
        QFile defaults(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mirvane/defaults.json"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"mirvane.history.enabled":true})");
        defaults.close();
        QTemporaryDir folder;
        const QString notePath = folder.filePath(QStringLiteral("dictated.txt"));
        {
            QFile note(notePath);
            QVERIFY(note.open(QIODevice::WriteOnly));
        }

        MirvaneProcess app;
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 🚀 launch finished"), kLaunchMs), qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: Parakeet model ready."), kLaunchMs), qPrintable(app.log()));
        QVERIFY2(app.hasLine(QStringLiteral("runs on Whisper")), qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("hold Right Alt to dictate"), kLaunchMs), qPrintable(app.log()));

        // The editor opens after the control window, so it has the focus.
        QProcess editor;
        editor.start(QStringLiteral("mousepad"), {notePath});
        QVERIFY(editor.waitForStarted());
        QVERIFY2(waitUntil([] { return activeWindowName().contains(QLatin1String("dictated.txt")); }, 20000),
            qPrintable(activeWindowName()));

        KeyInjectorX11 keys;
        QVERIFY2(startRecording(app, keys, kRightOption, QStringLiteral("mirvane: ▶︎ recording…")),
            qPrintable(app.log()));
        QVERIFY(speakIntoMicrophone(spoken.path));
        QVERIFY(keys.postKey(kRightOption, false));

        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 📋 pasted"), kDictationMs), qPrintable(app.log()));
        QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));

        const QJsonArray history = historyEntries();
        QCOMPARE(history.size(), 1);
        const QString text = history.first().toObject().value(QStringLiteral("text")).toString();
        QVERIFY2(!text.trimmed().isEmpty(), qPrintable(app.log()));

        // The editor saves what it holds; its file is the independent witness of the paste.
        QVERIFY(keys.postChord(kLetterS, KeyTable::controlFlag));
        QVERIFY2(waitUntil([&] { return !fileText(notePath).isEmpty(); }, 10000), "the editor saved nothing");
        const QString arrived = fileText(notePath).trimmed();
        QCOMPARE(arrived, text.trimmed());
        // Casing, punctuation and a spelling such as "Mr." for "mister" may differ; a broken
        // recognizer misses far more than one word in five.
        const EvalWER::Score score = EvalWER::score(spoken.reference, arrived);
        qInfo("dictated into the editor: %s — %lld of %lld words wrong", qPrintable(arrived), score.errors(),
            score.refWords);
        QVERIFY2(score.errors() * 5 <= score.refWords, qPrintable(arrived + QStringLiteral(" ≠ ") + spoken.reference));
        QCOMPARE(ledgerDictationCount(), 1);

        editor.terminate();
        editor.waitForFinished(5000);
    }

    // A fresh profile set to a model that is not here: the first dictation is heard by the
    // shipped model while the chosen one downloads from the hub, the next one by the chosen one.
    // The hub serves a copy of the shipped base as "small", so both decode the same words.
    void theFirstDictationDownloadsTheChosenModel()
    {
        const QString shipped = Paths::resources() + QStringLiteral("/Models/openai_whisper-base");
        if (!QFile::exists(shipped + QStringLiteral("/model.bin")))
            QSKIP("the Whisper base weights are not installed");
        QMap<QString, QByteArray> files;
        for (const QString& name : QDir(shipped).entryList(QDir::Files)) {
            QFile file(shipped + QLatin1Char('/') + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            files.insert(name, file.readAll());
        }
        ModelHubTestServer hub;
        hub.addRepository(QStringLiteral("Systran/faster-whisper-small"), files);
        hub.hold(QStringLiteral("model.bin"));
        QTemporaryDir folder;
        const QString notePath = folder.filePath(QStringLiteral("dictated.txt"));
        {
            QFile note(notePath);
            QVERIFY(note.open(QIODevice::WriteOnly));
        }

        MirvaneProcess app({},
            {{QStringLiteral("MIRVANE_MAIN_MODEL"), QStringLiteral("whisper")},
                {QStringLiteral("MIRVANE_WHISPER_MODEL"), QStringLiteral("openai_whisper-small")},
                {QStringLiteral("MIRVANE_HUB_ENDPOINT"), hub.baseUrl().toString()}});
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: Whisper model ready."), kLaunchMs), qPrintable(app.log()));
        QVERIFY2(app.hasLine(QStringLiteral("mirvane: ⬇︎ downloading model 'openai_whisper-small'")),
            qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("hold Right Alt to dictate"), kLaunchMs), qPrintable(app.log()));
        QProcess editor;
        editor.start(QStringLiteral("mousepad"), {notePath});
        QVERIFY(editor.waitForStarted());
        QVERIFY2(waitUntil([] { return activeWindowName().contains(QLatin1String("dictated.txt")); }, 20000),
            qPrintable(activeWindowName()));

        KeyInjectorX11 keys;
        const auto dictate = [&] {
            const qsizetype pasted = app.log().count(QStringLiteral("mirvane: 📋 pasted"));
            return startRecording(app, keys, kRightOption, QStringLiteral("mirvane: ▶︎ recording…"))
                && speakIntoMicrophone() && keys.postKey(kRightOption, false)
                && waitUntil(
                    [&] { return app.log().count(QStringLiteral("mirvane: 📋 pasted")) > pasted; }, kDictationMs);
        };
        QVERIFY2(dictate(), qPrintable(app.log()));
        QVERIFY2(app.hasLine(QStringLiteral("mirvane: 🎙 heard by 'openai_whisper-base': 'openai_whisper-small' is "
                                            "not here yet")),
            qPrintable(app.log()));

        hub.release();
        QVERIFY2(app.waitForLine(
                     QStringLiteral("mirvane: ✓ model 'openai_whisper-small' downloaded and verified"), kLaunchMs),
            qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("speech engine: Whisper runs 'openai_whisper-small'"), kLaunchMs),
            qPrintable(app.log()));
        const qsizetype heardByBase = app.log().count(QStringLiteral("🎙 heard by"));
        QVERIFY2(dictate(), qPrintable(app.log()));
        QCOMPARE(app.log().count(QStringLiteral("🎙 heard by")), heardByBase);
        QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));
        QVERIFY(QFile::exists(dataFolder() + QStringLiteral("/whisper-models/openai_whisper-small/.files")));

        editor.terminate();
        editor.waitForFinished(5000);
    }

    // Right Alt alone in a browser: Firefox opens its menu bar on a lone Alt press and release,
    // which would take the focus from the page's field. The words must reach the textarea, and
    // the focus stay there: a key typed afterwards lands in it too. The page puts the field's
    // text in its title, so the window's name is the independent witness.
    void dictationIntoFirefoxKeepsItsMenuBarClosed()
    {
        QTemporaryDir folder;
        const QString pagePath = folder.filePath(QStringLiteral("page.html"));
        {
            QFile page(pagePath);
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>dictation page</title></head>
<body><textarea id="box" autofocus rows="6" cols="60"></textarea>
<script>const box = document.getElementById("box");
box.addEventListener("input", () => { document.title = "typed: [" + box.value + "]"; });</script></body></html>)");
        }
        const QString profile = folder.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile));
        {
            // No first-run pages or default-browser question over the page.
            QFile preferences(profile + QStringLiteral("/user.js"));
            QVERIFY(preferences.open(QIODevice::WriteOnly));
            preferences.write(R"(user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
)");
        }

        MirvaneProcess app;
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: Parakeet model ready."), kLaunchMs), qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("hold Right Alt to dictate"), kLaunchMs), qPrintable(app.log()));
        QProcess browser;
        browser.start(QStringLiteral("firefox-esr"),
            {QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile,
                QUrl::fromLocalFile(pagePath).toString()});
        QVERIFY(browser.waitForStarted());
        QVERIFY2(waitUntil([] { return activeWindowName().contains(QLatin1String("dictation page")); }, 30000),
            qPrintable(activeWindowName()));

        KeyInjectorX11 keys;
        QVERIFY2(startRecording(app, keys, kRightOption, QStringLiteral("mirvane: ▶︎ recording…")),
            qPrintable(app.log()));
        QVERIFY(speakIntoMicrophone());
        QVERIFY(keys.postKey(kRightOption, false));
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 📋 pasted"), kDictationMs), qPrintable(app.log()));
        const auto fieldText = [] {
            static const QRegularExpression typed(QStringLiteral("typed: \\[(.*)\\]"));
            return typed.match(activeWindowName()).captured(1);
        };
        QVERIFY2(waitUntil([&] { return !fieldText().trimmed().isEmpty(); }, 10000),
            qPrintable(activeWindowName() + QLatin1Char('\n') + app.log()));
        const QString dictated = fieldText();

        QVERIFY(keys.postKey(kLetterS, true));
        QVERIFY(keys.postKey(kLetterS, false));
        QVERIFY2(waitUntil([&] { return fieldText() == dictated + QLatin1Char('s'); }, 10000),
            qPrintable(activeWindowName()));
        QCOMPARE(app.terminate(), std::optional<int>(0));
        browser.terminate();
        if (!browser.waitForFinished(10000))
            browser.kill();
    }

    // Taps of the talk key, however short, each end the recording they began (the term decoder
    // of one is let go before the next listens); the dictation after them is pasted and the
    // program still quits on SIGTERM: a decoder left held made every later start wait for it,
    // and the quit with it.
    void quickTapsLeaveTheNextDictationAndTheQuitWorking()
    {
        QTemporaryDir folder;
        const QString notePath = folder.filePath(QStringLiteral("after-taps.txt"));
        {
            QFile note(notePath);
            QVERIFY(note.open(QIODevice::WriteOnly));
        }
        MirvaneProcess app;
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: Parakeet model ready."), kLaunchMs), qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("hold Right Alt to dictate"), kLaunchMs), qPrintable(app.log()));
        QProcess editor;
        editor.start(QStringLiteral("mousepad"), {notePath});
        QVERIFY(editor.waitForStarted());
        QVERIFY2(waitUntil([] { return activeWindowName().contains(QLatin1String("after-taps.txt")); }, 20000),
            qPrintable(activeWindowName()));

        KeyInjectorX11 keys;
        int ended = 0;
        for (const int holdMs : {0, 1, 10, 50, 150, 0, 1, 10, 50, 150}) {
            QVERIFY(keys.postKey(kRightOption, true));
            if (holdMs > 0)
                QTest::qWait(holdMs);
            QVERIFY(keys.postKey(kRightOption, false));
            ++ended;
            QVERIFY2(waitUntil([&] { return app.log().count(QStringLiteral("mirvane: ⏹ ")) == ended; }, kDictationMs),
                qPrintable(app.log()));
        }
        QVERIFY2(startRecording(app, keys, kRightOption, QStringLiteral("mirvane: ▶︎ recording…")),
            qPrintable(app.log()));
        QVERIFY(speakIntoMicrophone());
        QVERIFY(keys.postKey(kRightOption, false));
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 📋 pasted"), kDictationMs), qPrintable(app.log()));
        QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));
        editor.terminate();
        editor.waitForFinished(5000);
    }

    // Left Alt held, a recording, release: the words become a note on the notes shelf, and the
    // next launch brings the shelf back.
    void captureNotesShortcutKeepsANote()
    {
        const QString notesPath = dataFolder() + QStringLiteral("/notes.json");
        QFile::remove(notesPath);
        {
            MirvaneProcess app;
            QVERIFY2(
                app.waitForLine(QStringLiteral("mirvane: Parakeet model ready."), kLaunchMs), qPrintable(app.log()));
            QVERIFY2(app.waitForLine(QStringLiteral("hold Right Alt to dictate"), kLaunchMs), qPrintable(app.log()));
            KeyInjectorX11 keys;
            QVERIFY2(
                startRecording(app, keys, kLeftOption, QStringLiteral("mirvane: ▶︎ recording… (→ bubble)")),
                qPrintable(app.log()));
            QVERIFY(speakIntoMicrophone());
            QVERIFY(keys.postKey(kLeftOption, false));
            // The notes file is the witness of the capture. The note and the shown shelf are two
            // writes, so the test waits for the second.
            QVERIFY2(waitUntil(
                         [] {
                             const QJsonObject notes = notesFile();
                             return !notes.value(QStringLiteral("notes")).toArray().isEmpty()
                                 && notes.value(QStringLiteral("panelVisible")).toBool();
                         },
                         kDictationMs),
                qPrintable(app.log()));
            const QJsonObject note = notesFile().value(QStringLiteral("notes")).toArray().first().toObject();
            QVERIFY(!note.value(QStringLiteral("text")).toString().trimmed().isEmpty());
            saveScreenshot(QStringLiteral("app-capture-shelf.png"));
            QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));
        }
        const QJsonObject stored = notesFile();
        MirvaneProcess relaunched;
        QVERIFY2(relaunched.waitForLine(QStringLiteral("mirvane: 🚀 launch finished"), kLaunchMs),
            qPrintable(relaunched.log()));
        saveScreenshot(QStringLiteral("app-shelf-restored.png"));
        QCOMPARE(relaunched.terminate(), std::optional<int>(0));
        // Showing the shelf again changes nothing that was stored.
        QCOMPARE(notesFile(), stored);
    }

    // A first run with both permissions, started from the desktop's menu (which hands over its
    // startup-notification token): the control window opens on Home with the tutorial, its
    // practice box takes the focus, a real dictation is pasted into it, and then the card shows
    // its success view.
    void theFirstDictationLandsInTheTutorialsPracticeBox()
    {
        QDir(dataFolder()).removeRecursively();
        clearUsageLedger();
        QFile defaults(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mirvane/defaults.json"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        defaults.write(R"({"mirvane.history.enabled":true})");
        defaults.close();

        // Accessibility switched on for the session, as the checklist's "Allow" does.
        setSessionAccessibility(true);

        MirvaneProcess app({},
            {{QStringLiteral("MIRVANE_START_SECTION"), QStringLiteral("home")},
                {QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("menu-launch-of-mirvane")}});
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: Parakeet model ready."), kLaunchMs), qPrintable(app.log()));
        QVERIFY2(app.waitForLine(QStringLiteral("hold Right Alt to dictate"), kLaunchMs), qPrintable(app.log()));

        AtspiWorker worker;
        FocusAccessibilityAtspi accessibility(worker);
        QVERIFY(accessibility.isAvailable());
        QString seen;
        const auto practiceFocused = [&] {
            const auto focused = accessibility.focusedElement(app.pid(), 1);
            if (!focused.value) {
                seen = QStringLiteral("no focused element, error %1").arg(int(focused.error));
                return false;
            }
            const auto role = accessibility.role(*focused.value, 1);
            seen = role.value.value_or(QStringLiteral("no role"));
            return role.value == QStringLiteral("AXTextArea");
        };
        QVERIFY2(waitUntil(practiceFocused, 20000), qPrintable(seen + QStringLiteral(" in ") + activeWindowName()));

        KeyInjectorX11 keys;
        QVERIFY2(startRecording(app, keys, kRightOption, QStringLiteral("mirvane: ▶︎ recording…")),
            qPrintable(app.log()));
        QVERIFY(speakIntoMicrophone());
        QVERIFY(keys.postKey(kRightOption, false));
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 📝 transcribed"), kDictationMs), qPrintable(app.log()));

        QString text;
        QVERIFY2(waitUntil(
                     [&] {
                         const QJsonArray history = historyEntries();
                         if (history.size() == 1)
                             text = history.first().toObject().value(QStringLiteral("text")).toString().trimmed();
                         return !text.isEmpty();
                     },
                     kDictationMs),
            qPrintable(app.log()));
        // Our own verdict on the paste comes from the practice box's text.
        QVERIFY2(app.waitForLine(QStringLiteral("mirvane: 📋 pasted"), kDictationMs), qPrintable(app.log()));
        // Read from outside the program: the practice box holds the dictation the history kept,
        // and the card has turned into its success view.
        std::optional<NamedElement> practice;
        QVERIFY2(waitUntil(
                     [&] {
                         practice = findNamedElement(worker, app.pid(),
                             QStringLiteral("Practice box. Focus here, then use your dictation shortcut."));
                         return practice && practice->text.trimmed() == text;
                     },
                     20000),
            qPrintable((practice ? practice->text : QStringLiteral("no practice box")) + QStringLiteral(" ≠ ") + text));
        QVERIFY2(waitUntil(
                     [&] {
                         const auto title = findNamedElement(worker, app.pid(), QStringLiteral("That was dictation!"));
                         return title && title->showing;
                     },
                     20000),
            "the tutorial did not show its success view");
        saveScreenshot(QStringLiteral("app-tutorial-success.png"));
        QVERIFY2(app.terminate() == 0, qPrintable(app.logEnd()));
        QCOMPARE(ledgerDictationCount(), 1);
        qInfo("dictated into the practice box: %s", qPrintable(practice->text));
    }

private:
    static void setSessionAccessibility(bool enabled)
    {
        run(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"), QStringLiteral("--dest=org.a11y.Bus"),
                QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                enabled ? QStringLiteral("variant:boolean:true") : QStringLiteral("variant:boolean:false")});
    }

    QProcess m_trayHost;
};

MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestMirvaneApp)
#include "TestMirvaneApp.moc"
