/*
 * Builds the argument in one pass, applying both escape layers to a character at once: /a$b
 * becomes "/a\\$b", quotes included.
 */
#include "App/DesktopExecArgument.h"

QString desktopExecArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '"':
        case '`':
        case '$':
            quoted += QLatin1String("\\\\") + c;
            break;
        case '\\':
            // Four backslashes: the string layer halves them to two, which the argument layer
            // reads as one.
            quoted += QLatin1String("\\\\\\\\");
            break;
        case '%':
            quoted += QLatin1String("%%");
            break;
        case '\n':
            quoted += QLatin1String("\\n");
            break;
        case '\t':
            quoted += QLatin1String("\\t");
            break;
        case '\r':
            quoted += QLatin1String("\\r");
            break;
        default:
            quoted += c;
        }
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
