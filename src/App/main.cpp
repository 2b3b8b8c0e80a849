/*
 * Chooses what to do from the arguments: a command that prints or tests something and ends, a
 * shortcut action sent to the running instance, or the application itself. A normal start tries to
 * own the instance socket; if it cannot, it hands its links to the instance that answers there and
 * exits. Otherwise it builds the delegate, connects the socket's requests and the quit to it, and
 * enters the event loop. Shortcut actions and links travel over the same socket and are told apart
 * on arrival.
 */
#include "App/AppDelegate.h"
#include "App/CommandLine.h"
#include "App/DesktopFiles.h"
#include "App/InstanceRequest.h"
#include "App/LaunchActivation.h"
#include "App/Relaunch.h"
#include "App/SingleInstance.h"
#include "App/TerminationSignal.h"
#include "Eval/EvalCommand.h"
#include "Eval/FormatSelfTest.h"
#include "Eval/MergeSelfTest.h"
#include "Input/ShortcutAction.h"
#include "Platform/Foundation/DesktopProcess.h"
#include "Platform/Foundation/HeapPolicy.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Sound/SoundSafeExit.h"
#include "UI/Theme/ThemeFonts.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>

#include <cstdio>

namespace {

// `mirvane shortcut SLOT KIND`, run by a desktop's key binding: hands the action to the running
// instance and never becomes one itself.
int sendShortcutAction(int argc, char* argv[])
{
    // QCoreApplication::arguments() needs an application object; the core one does without a
    // display.
    QCoreApplication application(argc, argv);
    // Drops the program name and the word "shortcut", which leaves SLOT and KIND.
    const std::optional<ShortcutAction> action = ShortcutAction::fromArguments(QCoreApplication::arguments().mid(2));
    if (!action) {
        std::fprintf(stderr, "usage: %s\n", qPrintable(ShortcutAction::usage()));
        return 2;
    }
    // Only a confirmed hand-over counts as success. Status 2 stands for bad arguments, 1 for an
    // action that was not taken.
    if (SingleInstance::forward({action->requestItem()}) == SingleInstance::Forwarded::taken)
        return 0;
    std::fprintf(stderr, "mirvane is not running: start it first, then the shortcut works\n");
    return 1;
}

int runApplication(int argc, char* argv[], const QStringList& urls)
{
    DesktopProcess::prepare();
    Relaunch::waitForPredecessor();
    // The overlays, the key taps and the window facts speak X11: in a Wayland session Qt would
    // otherwise pick its Wayland platform, where a tool window is an ordinary focused toplevel.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    const bool activateAtLaunch = LaunchActivation::requested(QProcessEnvironment::systemEnvironment());
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("mirvane"));
    QApplication::setDesktopFileName(QString::fromLatin1(DesktopFiles::appId));
    // The process has to outlive its windows; by default Qt would quit when the last one closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // Menus, tooltips and message boxes in the interface's face, not the system's.
    QApplication::setFont(ThemeFonts::sans(13));

    // Without a folder of our own a second launch could not find this one.
    QString runtimeProblem;
    if (Paths::runtime(&runtimeProblem).isEmpty()) {
        mlog(QStringLiteral("✗ not starting: %1").arg(runtimeProblem));
        return 1;
    }
    SingleInstance instance;
    // False also covers a socket that could not be made. Forwarding is tried in either case, and
    // if nobody takes the request the start ends with status 1.
    if (!instance.listen()) {
        const SingleInstance::Forwarded forwarded = SingleInstance::forward(urls);
        if (forwarded == SingleInstance::Forwarded::taken) {
            mlog(urls.isEmpty() ? QStringLiteral("↩︎ already running — asked it to reopen")
                                : QStringLiteral("↩︎ already running — handed over %1 link(s)").arg(urls.size()));
            return 0;
        }
        // Going on from here would mean a second instance that later launches cannot reach, so
        // both remaining outcomes log their cause and end.
        mlog(forwarded == SingleInstance::Forwarded::tooLong
                ? QStringLiteral("⚠️ the link is too long to hand to the running instance (over %1 KiB)")
                      .arg(InstanceRequest::maximumBytes / 1024)
                : QStringLiteral("⚠️ another instance holds the instance socket but does not answer"));
        return 1;
    }

    // Until this line SIGTERM, SIGINT and SIGHUP keep the effect they had at launch. A signal that
    // comes before exec() leaves its byte in the pipe, and the quit follows once the loop runs.
    TerminationSignal termination;
    AppDelegate delegate(activateAtLaunch);
    // Whatever does not parse as a shortcut action is opened as a link.
    instance.onURL = [&delegate](const QString& item) {
        if (const std::optional<ShortcutAction> action = ShortcutAction::fromRequestItem(item))
            delegate.handleShortcutAction(*action);
        else
            delegate.openURL(item);
    };
    instance.onReopen = [&delegate] { delegate.reopen(); };
    // This launch's own links reach the delegate before applicationDidFinishLaunching has run, so
    // openURL must cope with being called that early.
    for (const QString& url : urls)
        delegate.openURL(url);
    // Emitted as the event loop ends, while the delegate and the socket still exist.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // The zero timer fires only once exec() is running. Called directly, the launch code could not
    // quit the application, since quit() has no effect before the loop starts.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    mlog(QStringLiteral("▶︎ mirvane %1 starting").arg(QStringLiteral(MIRVANE_VERSION)));
    // Any failure code of the loop becomes 1.
    return application.exec() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    HeapPolicy::returnLargeBlocksToTheSystem();
    // The commands run before any application object exists; the comparison is exact.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine command = CommandLine::parse(arguments);
    switch (command.action) {
    case CommandLine::Action::help:
        std::printf("%s\n", qPrintable(CommandLine::helpText()));
        return 0;
    case CommandLine::Action::version:
        std::printf("%s\n", qPrintable(CommandLine::versionText()));
        return 0;
    case CommandLine::Action::unknown:
        std::fprintf(stderr, "%s\n", qPrintable(command.unknownText()));
        return 2;
    case CommandLine::Action::eval:
        // Status 1 is reached only if this call returns.
        EvalCommand::runIfRequested(argc, argv);
        return 1;
    case CommandLine::Action::mergeSelfTest:
        return MergeSelfTest::run();
    case CommandLine::Action::formatSelfTest:
        return FormatSelfTest::run();
    case CommandLine::Action::shortcut:
        return sendShortcutAction(argc, argv);
    case CommandLine::Action::run:
        break;
    }
    // The argument is evaluated first, so runApplication has returned and its delegate, socket and
    // application object are destroyed before the exit call receives the status.
    exitWithoutSoundTeardown(runApplication(argc, argv, command.urls));
}
