/*
 * Turns the words after the program's name into one request and builds the texts for help, version
 * and mistakes. The first word is tried as a command; if it is none, the whole list is taken as
 * links to open. The result carries either those links or the rejected word, from which the error
 * message is later made.
 */
#include "App/CommandLine.h"

#include "Input/ShortcutAction.h"

#include <QUrl>

namespace {

bool isCallbackURL(const QString& argument)
{
    const QUrl url(argument, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && argument.contains(QLatin1String("://"));
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    const QString& first = arguments.first();
    if (first == QLatin1String("--help") || first == QLatin1String("-h") || first == QLatin1String("help"))
        return {Action::help, {}, {}};
    if (first == QLatin1String("--version") || first == QLatin1String("-V"))
        return {Action::version, {}, {}};
    if (first == QLatin1String("eval"))
        return {Action::eval, {}, {}};
    if (first == QLatin1String("format-selftest"))
        return {Action::formatSelfTest, {}, {}};
    if (first == QLatin1String("merge-selftest"))
        return {Action::mergeSelfTest, {}, {}};
    // The words after `shortcut`, like those after `eval`, are not copied into the result; the
    // code that carries out the action has to take them from the arguments itself.
    if (first == QLatin1String(ShortcutAction::command))
        return {Action::shortcut, {}, {}};
    for (const QString& argument : arguments) {
        if (!isCallbackURL(argument))
            return {Action::unknown, {}, argument};
    }
    return {Action::run, arguments, {}};
}

QString CommandLine::helpText()
{
    return QStringList {
        QStringLiteral("Usage: mirvane [mirvane://…]"),
        QStringLiteral("       mirvane COMMAND [ARGUMENTS]"),
        QString(),
        QStringLiteral("Push-to-talk dictation: hold the shortcut (Right Alt), speak, let go, and the text is"),
        QStringLiteral("pasted into the focused field. Without a command Mirvane starts in the status area, or,"),
        QStringLiteral("when it already runs, hands it the links and shows its window."),
        QString(),
        QStringLiteral("Commands:"),
        QStringLiteral("  shortcut talk|capture-notes|paste-last press|release|toggle"),
        QStringLiteral("                    hand one shortcut event to the running Mirvane (for a desktop's"),
        QStringLiteral("                    own key bindings)"),
        QStringLiteral("  eval record|run|models [OPTIONS]"),
        QStringLiteral("                    record and score your own voice (mirvane eval --help)"),
        QStringLiteral("  format-selftest   check the text formatter; status 1 when a check fails"),
        QStringLiteral("  merge-selftest    check the transcript merge; status 1 when a check fails"),
        QString(),
        QStringLiteral("Options:"),
        QStringLiteral("  -h, --help        show this text"),
        QStringLiteral("  -V, --version     show the version"),
    }
        .join(QLatin1Char('\n'));
}

QString CommandLine::versionText()
{
    return QStringLiteral("mirvane %1").arg(QStringLiteral(MIRVANE_VERSION));
}

QString CommandLine::unknownText() const
{
    const QString what = unknownWord.startsWith(QLatin1Char('-')) ? QStringLiteral("unknown option")
                                                                  : QStringLiteral("unknown command");
    // Both values go in through one arg() call, so a `%1` or `%2` inside the user's word is
    // printed as typed and not replaced.
    return QStringLiteral("mirvane: %1 '%2'\nTry 'mirvane --help'.").arg(what, unknownWord);
}
