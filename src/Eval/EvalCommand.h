#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

// The "eval" command line: "record" (cases from the microphone), "run" (the default: word
// error rate per pipeline stage) and "models" (the primary engine against Whisper candidates).
// It runs before any application object exists and ends the process with its status.
namespace EvalCommand {

enum class Mode {
    run,
    record,
    models,
};

struct Options
{
    Mode mode = Mode::run;
    // Tilde-expanded and absolute.
    QString dir;
    bool formatting = false;
    QStringList models;
    // None: the engine is given no language.
    std::optional<QString> language;
    std::optional<QString> prompt;

    bool operator==(const Options&) const = default;
};

// What the arguments ask for: options to run with, or a status to end with after the usage
// text (with `error`'s line first when there is one).
struct Parse
{
    std::optional<Options> options;
    std::optional<QString> error;
};

const QStringList& defaultModels();

// The arguments after "eval", left to right; an option's value is the next argument, whatever
// it looks like.
Parse parse(const QStringList& arguments);

QString usageText();
// Prints "eval: <message>" and an empty line when there is a message, then the usage text;
// 1 with a message, 0 without.
int usage(QTextStream& out, const std::optional<QString>& message);

// With the process's own streams, settings, engines and microphone.
int run(const QStringList& arguments);

// When the first argument is exactly "eval", runs the command and ends the process with its
// status; otherwise returns at once having done nothing.
void runIfRequested(int argc, char* argv[]);

} // namespace EvalCommand
