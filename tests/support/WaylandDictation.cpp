/*
 * Prepares a dictation test's data and gathers its evidence through files and command-line tools.
 * keepHistory belongs before the dictation, because it wipes the data directory that
 * lastHistoryText later reads. Both find their files through the XDG environment variables, while
 * overlayShown parses the text that run collects from the X11 tools.
 */
#include "support/WaylandDictation.h"

#include "support/TestFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace WaylandDictation {

QString run(const QString& program, const QStringList& arguments)
{
    // The result of the wait is ignored: a program that can't start gives an empty string, and one
    // still running after 10 seconds gives what it has printed so far and is killed when `process`
    // is destroyed.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString lastHistoryText()
{
    // A missing or malformed file parses to an empty array, so it reads the same as a history
    // without entries.
    const QJsonArray history = QJsonDocument::fromJson(
        fileText(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/mirvane/history.json")).toUtf8())
                                   .array();
    return history.isEmpty() ? QString() : history.first().toObject().value(QStringLiteral("text")).toString();
}

bool keepHistory()
{
    // Everything below XDG_DATA_HOME is deleted, so the variable must point to a directory made
    // for the test.
    QDir(qEnvironmentVariable("XDG_DATA_HOME")).removeRecursively();
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mirvane");
    QFile defaults(config + QStringLiteral("/defaults.json"));
    // The directory must exist before the file can be opened, since open() doesn't create parents;
    // && keeps that order and stops at the first failure.
    return QDir().mkpath(config) && defaults.open(QIODevice::WriteOnly)
        && defaults.write(R"({"mirvane.history.enabled":true})") > 0;
}

bool overlayShown()
{
    const QStringList tree
        = run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}).split(QLatin1Char('\n'));
    for (const QString& line : tree) {
        if (!line.contains(QLatin1String("(\"mirvane\" \"mirvane\")")))
            continue;
        // A tree line starts with the window id, so `0x600007 "HUD": ("mirvane" "mirvane")` yields
        // `0x600007`, which the next commands take as -id.
        const QString window = line.trimmed().section(QLatin1Char(' '), 0, 0);
        const QString facts = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
        if (!facts.contains(QLatin1String("Map State: IsViewable")))
            continue;
        // sway gets them as override-redirect notifications; elsewhere Qt makes tool windows
        // utility windows.
        if (facts.contains(QLatin1String("Override Redirect State: yes"))
            || run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_WINDOW_TYPE")})
                   .contains(QLatin1String("_NET_WM_WINDOW_TYPE_UTILITY")))
            return true;
    }
    return false;
}

bool speakIntoMicrophone()
{
    QProcess playback;
    playback.start(QStringLiteral("paplay"),
        {QStringLiteral("--device=") + qEnvironmentVariable("MIRVANE_TEST_MIC_SINK", QStringLiteral("mic_sink")),
            TestFixtures::path(QStringLiteral("speech/mirvane-is-ready.wav"))});
    // Blocks until paplay exits, for at most 30 seconds.
    return playback.waitForFinished(30000) && playback.exitCode() == 0;
}

bool startNativeEditor(QProcess& editor, const QString& path)
{
    // Opening for writing also empties a file left at this path.
    QFile empty(path);
    if (!empty.open(QIODevice::WriteOnly))
        return false;
    empty.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral("gnome-text-editor"), {QStringLiteral("--standalone"), path});
    // True means that the process runs; its window may not be there yet. The caller owns `editor`
    // and must keep it alive as long as the editor is needed.
    return editor.waitForStarted();
}

} // namespace WaylandDictation
