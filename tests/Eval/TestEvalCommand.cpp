/*
 * Checks the eval command at two levels: the argument parser and usage text are called directly,
 * and the built executable is run as a child process. A parse ends in one of three ways: options,
 * an error message, or neither when help was asked for. The process tests feed standard input
 * through a pipe and compare the exit status and the first printed lines. Their environment offers
 * no sound server or display, so the results do not depend on the machine.
 */
#include "Eval/EvalCommand.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

// Lets the mode travel through a test table column.
Q_DECLARE_METATYPE(EvalCommand::Mode)

namespace {

// Stands for an absent optional in the tables, so that a missing value and an empty text stay
// apart and a mismatch prints readably.
const QString kNone = QStringLiteral("<none>");

QString orNone(const std::optional<QString>& value)
{
    return value.value_or(kNone);
}

struct Finished
{
    // Stays at -1 when the process does not start or crashes, which no row expects, so such a run
    // cannot pass for a result.
    int status = -1;
    QString output;
};

// The real executable, with its standard input fed from a pipe and closed.
Finished runMirvane(const QStringList& arguments, const QByteArray& input, const QString& workingDirectory)
{
    QProcess process;
    // Relative --dir values are resolved by the child, so they land in the test's own folder.
    process.setWorkingDirectory(workingDirectory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No sound server: the microphone cannot open, whatever this machine has.
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/mirvane-test"));
    environment.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MIRVANE_EXECUTABLE), QStringList {QStringLiteral("eval")} + arguments);
    // The -1 waits without a time limit, so a slow machine does not fail the test.
    if (!process.waitForStarted(-1))
        return {};
    process.write(input);
    // Closing the channel lets the child see the end of input; otherwise a prompt that wants
    // another line would wait forever.
    process.closeWriteChannel();
    // A crash is told apart from a normal exit, as the exit code means something only after the
    // latter.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace

class TestEvalCommand : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private Q_SLOTS:
    void parse_data()
    {
        // The parser makes relative folders absolute against the current directory, so the
        // expected paths start from it.
        const QString cwd = QDir::currentPath();
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::addColumn<EvalCommand::Mode>("mode");
        QTest::addColumn<QString>("dir");
        QTest::addColumn<bool>("formatting");
        QTest::addColumn<QStringList>("models");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("prompt");
        const QStringList defaults = EvalCommand::defaultModels();
        using Mode = EvalCommand::Mode;

        QTest::newRow("nothing: run on ./eval")
            << QStringList {} << kNone << Mode::run << cwd + "/eval" << false << defaults << kNone << kNone;
        QTest::newRow("dir before the subcommand") << QStringList {"--dir", "X", "run", "--formatting"} << kNone
                                                   << Mode::run << cwd + "/X" << true << defaults << kNone << kNone;
        QTest::newRow("dir after the subcommand") << QStringList {"run", "--formatting", "--dir", "X"} << kNone
                                                  << Mode::run << cwd + "/X" << true << defaults << kNone << kNone;
        // No shell has expanded the tilde here, so the parser has to replace it with the home
        // folder itself.
        QTest::newRow("literal tilde") << QStringList {"--dir", "~/cases"} << kNone << Mode::run
                                       << QDir::homePath() + "/cases" << false << defaults << kNone << kNone;
        // The path is also tidied: "x/.." cancels out and /tmp/cases remains.
        QTest::newRow("absolute dir") << QStringList {"--dir", "/tmp/x/../cases"} << kNone << Mode::run
                                      << QStringLiteral("/tmp/cases") << false << defaults << kNone << kNone;
        QTest::newRow("later dir wins") << QStringList {"--dir", "a", "--dir", "b"} << kNone << Mode::run << cwd + "/b"
                                        << false << defaults << kNone << kNone;
        // With both words given, record wins in either order, so this is not a case of the last
        // one counting.
        QTest::newRow("record then models records") << QStringList {"record", "models"} << kNone << Mode::record
                                                    << cwd + "/eval" << false << defaults << kNone << kNone;
        QTest::newRow("models then record records") << QStringList {"models", "record"} << kNone << Mode::record
                                                    << cwd + "/eval" << false << defaults << kNone << kNone;
        // The word after an option is its value even if it looks like an option, so --help is a
        // folder name here and shows no help.
        QTest::newRow("an option's value is taken verbatim") << QStringList {"--dir", "--help"} << kNone << Mode::run
                                                             << cwd + "/--help" << false << defaults << kNone << kNone;
        // An explicit empty list differs from a missing option: it stays empty and does not fall
        // back to the default models.
        QTest::newRow("a comma alone is an empty list")
            << QStringList {"models", "--models", ","} << kNone << Mode::models << cwd + "/eval" << false
            << QStringList {} << kNone << kNone;
        QTest::newRow("empty pieces dropped") << QStringList {"--models", "a,,b", "models"} << kNone << Mode::models
                                              << cwd + "/eval" << false << QStringList {"a", "b"} << kNone << kNone;
        // Any other spelling is passed on as typed, as a language name of its own.
        QTest::newRow("only lower-case auto means no language")
            << QStringList {"--language", "AUTO", "models"} << kNone << Mode::models << cwd + "/eval" << false
            << defaults << QStringLiteral("AUTO") << kNone;
        // The later auto clears the earlier en instead of leaving it in force.
        QTest::newRow("auto: no language") << QStringList {"--language", "en", "--language", "auto"} << kNone
                                           << Mode::run << cwd + "/eval" << false << defaults << kNone << kNone;
        QTest::newRow("prompt that looks like a subcommand")
            << QStringList {"models", "--prompt", "record"} << kNone << Mode::models << cwd + "/eval" << false
            << defaults << kNone << QStringLiteral("record");

        // In these rows the columns after the message are fillers: parse() returns before
        // comparing them.
        const auto error = [&](const char* row, const QStringList& arguments, const QString& message) {
            QTest::newRow(row) << arguments << message << Mode::run << QString() << false << QStringList {} << kNone
                               << kNone;
        };
        error("dir without value", {"--dir"}, QStringLiteral("--dir needs a path"));
        error("models without value", {"models", "--models"}, QStringLiteral("--models needs a comma-separated list"));
        error("language without value", {"--language"}, QStringLiteral("--language needs a value (auto|en|hi|…)"));
        error("prompt without value", {"--prompt"}, QStringLiteral("--prompt needs text"));
        error("unknown argument", {"foo"}, QStringLiteral("unknown argument 'foo'"));
        error("subcommand words are exact", {"Run"}, QStringLiteral("unknown argument 'Run'"));
        // The missing folder after --dir goes unreported because parsing has already ended at
        // "bar".
        error("the first error stops parsing", {"bar", "--dir"}, QStringLiteral("unknown argument 'bar'"));
    }

    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QFETCH(EvalCommand::Mode, mode);
        QFETCH(QString, dir);
        QFETCH(bool, formatting);
        QFETCH(QStringList, models);
        QFETCH(QString, language);
        QFETCH(QString, prompt);
        const EvalCommand::Parse parsed = EvalCommand::parse(arguments);
        QCOMPARE(orNone(parsed.error), error);
        if (error != kNone) {
            // An error and options exclude each other, so a caller cannot run with half-parsed
            // settings.
            QVERIFY(!parsed.options);
            return;
        }
        QVERIFY(parsed.options);
        QCOMPARE(parsed.options->mode, mode);
        QCOMPARE(parsed.options->dir, dir);
        QCOMPARE(parsed.options->formatting, formatting);
        QCOMPARE(parsed.options->models, models);
        QCOMPARE(orNone(parsed.options->language), language);
        QCOMPARE(orNone(parsed.options->prompt), prompt);
    }

    // Help wins before and after a subcommand and also hides a bad argument that follows it.
    void helpStopsParsing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("-h before run") << QStringList {"-h", "run"};
        QTest::newRow("-h after run") << QStringList {"run", "-h"};
        QTest::newRow("--help before a bad argument") << QStringList {"--help", "foo"};
    }

    void helpStopsParsing()
    {
        QFETCH(QStringList, arguments);
        const EvalCommand::Parse parsed = EvalCommand::parse(arguments);
        // With neither options nor error set, the caller can tell a request for help from a
        // mistake.
        QVERIFY(!parsed.options);
        QVERIFY(!parsed.error);
    }

    void usageText()
    {
        QString text;
        QTextStream out(&text);
        // The return value serves as the exit status: 0 for requested help, 1 when an error is
        // shown.
        QCOMPARE(EvalCommand::usage(out, std::nullopt), 0);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Eight lines are printed; the ninth piece is the empty text behind the last line break.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QStringLiteral("Usage:"));
        QCOMPARE(lines[1],
            QStringLiteral("  mirvane eval record [--dir <path>]        Record eval cases (mic + typed reference)"));
        QCOMPARE(lines[2], QStringLiteral("  mirvane eval run [--dir <path>] [--formatting]"));
        // The descriptions on continuation lines are indented by 42 spaces, which lines them up
        // with the one after "record".
        QCOMPARE(lines[3], QString(42, QLatin1Char(' ')) + QStringLiteral("Score WER per pipeline stage"));
        QCOMPARE(lines[4],
            QStringLiteral("  mirvane eval models [--dir <path>] [--models id1,id2,…] [--language auto|en|hi]"));
        QCOMPARE(lines[5], QString(42, QLatin1Char(' ')) + QStringLiteral("Bake-off: Parakeet vs Whisper candidates"));
        QCOMPARE(lines[6],
            QString(42, QLatin1Char(' '))
                + QStringLiteral("(default models: openai_whisper-base, openai_whisper-small, openai_whisper-medium, "
                                 "openai_whisper-large-v3-v20240930, openai_whisper-large-v3_947MB)"));
        QCOMPARE(lines[7], QStringLiteral("Default --dir is ./eval. Cases are <name>.wav + <name>.txt pairs."));
        QCOMPARE(lines[8], QString());

        // The stream keeps writing to this same string, so clearing it leaves the second output
        // alone.
        text.clear();
        QCOMPARE(EvalCommand::usage(out, QStringLiteral("--dir needs a path")), 1);
        // The error comes first, set off by an empty line, and the usage text follows.
        QVERIFY(text.startsWith(QStringLiteral("eval: --dir needs a path\n\nUsage:\n")));
    }

    // The executable itself: "eval" is taken before any application object exists.
    void executable_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");
        // The lines column lists just the start of the output; %1 in it stands for the working
        // folder.
        QTest::newRow("help") << QStringList {"run", "-h"} << QByteArray() << 0 << QStringList {"Usage:"};
        QTest::newRow("missing dir value")
            << QStringList {"--dir"} << QByteArray() << 1 << QStringList {"eval: --dir needs a path", "", "Usage:"};
        QTest::newRow("unknown argument")
            << QStringList {"foo"} << QByteArray() << 1 << QStringList {"eval: unknown argument 'foo'", "", "Usage:"};
        // An existing folder without pairs and a missing one both end with status 1 but get
        // different messages.
        QTest::newRow("run on a folder without cases")
            << QStringList {"--dir", "empty"} << QByteArray() << 1
            << QStringList {"eval: no <name>.wav + <name>.txt pairs in %1/empty — record some: mirvane eval record "
                            "--dir %1/empty"};
        QTest::newRow("run on a missing folder")
            << QStringList {"run", "--dir", "missing"} << QByteArray() << 1
            << QStringList {"eval: no such directory %1/missing — record cases first: mirvane eval record --dir "
                            "%1/missing"};
        QTest::newRow("models on a folder without cases")
            << QStringList {"models", "--dir", "empty"} << QByteArray() << 1
            << QStringList {"eval: no <name>.wav + <name>.txt pairs in %1/empty — record some: mirvane eval record "
                            "--dir %1/empty"};
        // The input answers the prompts until it runs out. A pipe echoes nothing, so a prompt and
        // what follows it share a line. A microphone that cannot start does not end the session:
        // the name is asked again and the status is still 0.
        QTest::newRow("record through a pipe without a microphone")
            << QStringList {"record", "--dir", "cases"} << QByteArray("take one\n\n") << 0
            << QStringList {"eval: recording cases into %1/cases",
                   "eval: (the desktop may ask for microphone access for your terminal on first use)", "",
                   "Case name (blank to finish):   Press Enter to START recording…  ✗ could not start the "
                   "microphone (noInputDevice) — check mic permission.",
                   "Case name (blank to finish): eval: done. Score with: mirvane eval run --dir %1/cases"};
    }

    void executable()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        // The child prints its folder with symbolic links resolved, so the expected text needs the
        // canonical path as well.
        const QString work = QDir(m_dir.path()).canonicalPath();
        // The folder is shared by all rows, and mkpath also succeeds when it exists. "missing" is
        // deliberately not created.
        QDir(work).mkpath(QStringLiteral("empty"));
        const Finished finished = runMirvane(arguments, input, work);
        QCOMPARE(finished.status, status);
        const QStringList printed = finished.output.split(QLatin1Char('\n'));
        // Guards the indexing below, and on failure prints the whole output.
        QVERIFY2(printed.size() >= lines.size(), qPrintable(finished.output));
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(printed[i], lines[i].contains(QLatin1String("%1")) ? lines[i].arg(work) : lines[i]);
    }
};

QTEST_GUILESS_MAIN(TestEvalCommand)
#include "TestEvalCommand.moc"
