/*
 * Parses the "eval" arguments, builds the services the chosen subcommand needs and turns its
 * result into the process's exit status. runIfRequested() hands the arguments to run(), which
 * either prints the usage text or dispatches on the parsed mode. Recording runs directly on the
 * entry thread, while the other two modes run in a task that the entry thread waits for. The
 * services are locals passed on by reference, so the order in which they are declared decides how
 * long each may be used.
 */
#include "Eval/EvalCommand.h"

#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Engine/Formatting/HubBridge.h"
#include "Engine/Formatting/MLXFormatter.h"
#include "Engine/Formatting/TransformersLoader.h"
#include "Engine/Transcription/BundledModels.h"
#include "Eval/EvalModels.h"
#include "Eval/EvalRecord.h"
#include "Eval/EvalRun.h"
#include "Platform/AudioDevice/AudioCapturePulse.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/LanguageModel/LanguageModelRuntimeUnavailable.h"
#include "Platform/LanguageModel/TokenizerLibraryUnavailable.h"
#include "Platform/ModelHub/ModelHubClient.h"
#include "Platform/Sound/SoundSafeExit.h"
#include "Platform/Speech/SpeechEngineRouter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstring>
#include <iostream>
#include <string>

namespace EvalCommand {

namespace {

// "~/x" becomes the home folder followed by "/x", since mid(1) keeps the slash. "~name" is not
// expanded and, like any relative path, is resolved against the current directory.
QString expandedDirectory(const QString& text)
{
    QString path = text;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    return QFileInfo(path).absoluteFilePath();
}

// None means the input has ended or failed; an empty line still comes back as an empty string, so
// the two can be told apart.
std::optional<QString> readStandardInputLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    return QString::fromStdString(line);
}

// The language-model services the cleanup stage needs, alive as long as its formatter.
struct CleanupFormatter
{
    // The order of the members matters: each service takes a reference to one declared above it,
    // and destruction runs in reverse, so none outlives what it refers to.
    CurlHttpClient http;
    ModelHubClient hub {http};
    HubBridge downloader {hub};
    LanguageModelRuntimeUnavailable runtime;
    TokenizerLibraryUnavailable tokenizerLibrary;
    TransformersLoader tokenizers {tokenizerLibrary};
};

int recordWithMicrophone(const QString& dir, QTextStream& out, UserDefaults& defaults)
{
    // The recorders made by the factory below refer to these three objects, which therefore have
    // to stay alive until recordCases() returns.
    AudioCapturePulse capture;
    AudioInputDevices devices(capture, defaults);
    QtMainQueue mainQueue;
    return EvalRecord::recordCases(dir,
        EvalRecord::Services {out, readStandardInputLine,
            [&] { return std::make_unique<AudioRecorder>(capture, devices, mainQueue, Clock::system()); }});
}

} // namespace

const QStringList& defaultModels()
{
    // The installed neural models first, so that the comparison holds something real; the larger
    // candidates show as not installed until their weights are.
    static const QStringList kModels {QStringLiteral("openai_whisper-base"), QStringLiteral("openai_whisper-small"),
        QStringLiteral("openai_whisper-medium"), QStringLiteral("openai_whisper-large-v3-v20240930"),
        QStringLiteral("openai_whisper-large-v3_947MB")};
    return kModels;
}

Parse parse(const QStringList& arguments)
{
    Options options;
    // Set before the loop, so that "--models" replaces the default list instead of adding to it.
    options.models = defaultModels();
    QString dir = QStringLiteral("eval");
    bool record = false;
    bool models = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Subcommand words are accepted at any position and merely set flags. "run" sets none,
        // because it is what remains when neither of the others is given.
        if (argument == QLatin1String("record")) {
            record = true;
        } else if (argument == QLatin1String("run")) {
        } else if (argument == QLatin1String("models")) {
            models = true;
        } else if (argument == QLatin1String("--formatting")) {
            options.formatting = true;
        } else if (argument == QLatin1String("--models")) {
            if (!hasValue)
                return {std::nullopt, QStringLiteral("--models needs a comma-separated list")};
            // Empty parts are dropped, so "a,,b" gives two models, and "," gives an empty list
            // without an error.
            options.models = arguments[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (argument == QLatin1String("--language")) {
            if (!hasValue)
                return {std::nullopt, QStringLiteral("--language needs a value (auto|en|hi|…)")};
            const QString& value = arguments[++i];
            // "auto" also clears a language set by an earlier "--language".
            options.language = value == QLatin1String("auto") ? std::nullopt : std::optional<QString>(value);
        } else if (argument == QLatin1String("--prompt")) {
            if (!hasValue)
                return {std::nullopt, QStringLiteral("--prompt needs text")};
            options.prompt = arguments[++i];
        } else if (argument == QLatin1String("--dir")) {
            if (!hasValue)
                return {std::nullopt, QStringLiteral("--dir needs a path")};
            dir = arguments[++i];
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            // Neither options nor an error: run() then prints the usage text and ends with status
            // 0. An invalid argument further left would already have returned its error.
            return {};
        } else {
            return {std::nullopt, QStringLiteral("unknown argument '%1'").arg(argument)};
        }
    }
    // Expanded after the loop, so the default "eval" becomes absolute in the same way as a given
    // path.
    options.dir = expandedDirectory(dir);
    // "record" wins over "models", whichever comes first on the line.
    options.mode = record ? Mode::record : models ? Mode::models : Mode::run;
    return {options, std::nullopt};
}

QString usageText()
{
    const QString indent(42, QLatin1Char(' '));
    return QStringList {
        QStringLiteral("Usage:"),
        QStringLiteral("  mirvane eval record [--dir <path>]        Record eval cases (mic + typed reference)"),
        QStringLiteral("  mirvane eval run [--dir <path>] [--formatting]"),
        indent + QStringLiteral("Score WER per pipeline stage"),
        QStringLiteral("  mirvane eval models [--dir <path>] [--models id1,id2,…] [--language auto|en|hi]"),
        indent + QStringLiteral("Bake-off: Parakeet vs Whisper candidates"),
        indent + QStringLiteral("(default models: ") + defaultModels().join(QStringLiteral(", ")) + QLatin1Char(')'),
        QStringLiteral("Default --dir is ./eval. Cases are <name>.wav + <name>.txt pairs."),
    }
        .join(QLatin1Char('\n'));
}

int usage(QTextStream& out, const std::optional<QString>& message)
{
    if (message)
        out << QStringLiteral("eval: ") << *message << "\n\n";
    out << usageText() << '\n';
    out.flush();
    return message ? 1 : 0;
}

int run(const QStringList& arguments)
{
    QTextStream out(stdout);
    const Parse parsed = parse(arguments);
    if (!parsed.options)
        return usage(out, parsed.error);
    // Refers into `parsed`, which lives until the end of this function and so outlasts the task
    // that reads the options.
    const Options& options = *parsed.options;

    // Qt Multimedia and the timers of the engines need an application object, but no event
    // loop of the entry thread: every step runs on its own threads.
    int argc = 1;
    // A writable array, as argv holds non-const pointers. QCoreApplication keeps referring to argc
    // and argv, so they must live as long as it does.
    char name[] = "mirvane";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirvane"));

    UserDefaults defaults(UserDefaults::standardPath());
    // Recording ends here, before the model cache is seeded or a speech engine is created, as it
    // is passed neither.
    if (options.mode == Mode::record)
        return recordWithMicrophone(options.dir, out, defaults);

    const RuntimeSettings settings = RuntimeSettings::fromEnvironment();
    // As at the program's launch: the shipped models go into the engine's cache first, so that a
    // first run works offline.
    BundledModels::seedCacheIfNeeded();
    // The comparison of models shows a missing Whisper model as such; the other subcommands hear
    // what the program would.
    SpeechEngineRouter engine(
        options.mode == Mode::models ? SpeechEngineRouter::Fallback::none : SpeechEngineRouter::Fallback::pocketSphinx);
    // Declared after the engine and the settings, so it is destroyed before them.
    TaskScope tasks;
    int status = 1;
    {
        // The subcommand runs on a worker while the entry thread waits for its status.
        Task<int> work = Task<int>::start(tasks, [&] {
            // The lambda captures the locals of this function by reference; wait() at the end of
            // the block keeps them in place until the work is done.
            if (options.mode == Mode::models) {
                return EvalModels::run(options.dir, options.models, options.language, options.prompt,
                    EvalModels::Services {out, defaults, engine, tasks, Clock::system(), settings});
            }
            // Held outside the factory because the formatter it returns keeps using these
            // services; they last until EvalRun::run() has returned. They are created when the
            // factory is called, so a run that does not ask for a formatter does not build them.
            std::unique_ptr<CleanupFormatter> cleanupServices;
            return EvalRun::run(options.dir, options.formatting,
                EvalRun::Services {out, defaults, engine, tasks, settings, [&] {
                                       // Another call would replace the services of the previous
                                       // formatter, so that one must no longer be in use by then.
                                       cleanupServices = std::make_unique<CleanupFormatter>();
                                       return std::make_unique<MLXFormatter>(cleanupServices->runtime,
                                           cleanupServices->downloader, cleanupServices->tokenizers, defaults,
                                           Clock::system());
                                   }});
        });
        status = work.wait();
    }
    // Comes after the subcommand has finished and while the engine still exists, since tasks
    // started through this scope may be using it.
    tasks.shutdown();
    return status;
}

void runIfRequested(int argc, char* argv[])
{
    // The count is checked first, so argv[1] is not read when the program was started without
    // arguments.
    if (argc < 2 || std::strcmp(argv[1], "eval") != 0)
        return;
    QStringList arguments;
    // Starts at 2 to skip the program name and "eval" itself.
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    exitWithoutSoundTeardown(run(arguments));
}

} // namespace EvalCommand
