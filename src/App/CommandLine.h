#pragma once

#include <QString>
#include <QStringList>

// What the words after the program's name ask of this process. Only the first word chooses a
// command; the rest belong to it. Without a command every word must be a callback URL, so that
// a typo never starts the whole program.
struct CommandLine
{
    enum class Action {
        run,
        help,
        version,
        eval,
        formatSelfTest,
        mergeSelfTest,
        shortcut,
        unknown,
    };

    Action action = Action::run;
    // For `run`: the callback URLs to open.
    QStringList urls;
    // For `unknown`: the word that was not understood.
    QString unknownWord;

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText();
    // What `unknown` prints on standard error.
    QString unknownText() const;
};
