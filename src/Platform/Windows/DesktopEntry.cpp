/*
 * Turns the text of one .desktop file into a DesktopEntry. The lines of the main group are first
 * gathered into a hash with their escapes undone, and the fields are derived from that hash once
 * reading has ended, so the order of keys in the file does not matter. The program named by the
 * entry goes through a second parse for quotes and is then resolved to a real path, the form in
 * which a window's executable can be compared with it.
 */
#include "Platform/Windows/DesktopEntry.h"

#include "Platform/Foundation/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QStandardPaths>

namespace {

// The first word of an Exec line, with the desktop-entry format's quoting and backslash rules.
QString programOf(const QString& exec)
{
    // The value has been through unescape() already, so these backslashes are the second layer:
    // "a\\$b" in the file arrives as "a\$b" and ends as a$b. Quotes join to the text around them,
    // so "/opt/My App/run" %U gives /opt/My App/run.
    QString program;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // A backslash escapes inside quotes alone; as the very last character it has nothing
            // to escape and is kept.
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                program += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                program += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (Text::isWhitespaceOrNewline(c.unicode())) {
            // Blanks before the program are skipped; the first one after some text ends it.
            if (!program.isEmpty())
                break;
        } else {
            program += c;
        }
    }
    return program;
}

// An absolute path with links resolved, or the empty text when the program is not found.
QString resolveProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    // A name with a slash is taken as a path; a bare name is searched for in PATH.
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {};
    // canonicalFilePath() is empty for a file that does not exist, in which case the path stays as
    // it was found or written.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Backslash escapes of string values.
QString unescape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the end of the value stands for itself.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            // Other escapes lose their backslash, which also turns a doubled one into a single
            // one.
            out += next;
        }
    }
    return out;
}

// For the locale de_AT this tries Name[de_AT], then Name[de], then plain Name. An empty
// translation is passed over, and without a Name the result is empty.
QString localizedName(const QHash<QString, QString>& keys)
{
    const QString locale = QLocale::system().name();
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    for (const QString& variant : {locale, language}) {
        const auto found = keys.constFind(QStringLiteral("Name[%1]").arg(variant));
        if (!variant.isEmpty() && found != keys.constEnd() && !found->isEmpty())
            return *found;
    }
    return keys.value(QStringLiteral("Name"));
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path, const QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;

    QHash<QString, QString> keys;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // The next group header ends the reading, so that the Name and Exec of an action group
            // cannot mix with those of the entry itself.
            if (inMainGroup)
                break;
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Drops lines without "=" and lines with nothing before it.
        if (!inMainGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first value of a repeated key stays. Trimming comes before unescaping, so that a
        // blank written as \s at either end survives.
        if (!keys.contains(key))
            keys.insert(key, unescape(line.mid(equals + 1).trimmed()));
    }
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application"))
        return std::nullopt;

    DesktopEntry entry;
    entry.id = id;
    entry.name = localizedName(keys);
    entry.startupWmClass = keys.value(QStringLiteral("StartupWMClass"));
    entry.icon = keys.value(QStringLiteral("Icon"));
    const QString tryExec = keys.value(QStringLiteral("TryExec"));
    // TryExec is one plain program name and is used whole; Exec is a command line from which the
    // program must be cut.
    entry.executable = resolveProgram(tryExec.isEmpty() ? programOf(keys.value(QStringLiteral("Exec"))) : tryExec);
    entry.hidden = keys.value(QStringLiteral("Hidden")) == QLatin1String("true");
    entry.noDisplay = keys.value(QStringLiteral("NoDisplay")) == QLatin1String("true");
    // Splitting compares whole categories, so a longer name that merely contains this one does not
    // count.
    entry.terminalEmulator = keys.value(QStringLiteral("Categories"))
                                 .split(QLatin1Char(';'), Qt::SkipEmptyParts)
                                 .contains(QLatin1String("TerminalEmulator"));
    return entry;
}
