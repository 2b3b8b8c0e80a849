#pragma once

#include <QString>

// Writes a path as one argument of a desktop entry's Exec= line, under both of the entry's
// escape layers: quoted as an argument (in double quotes, with ", `, $ and \ escaped, and %
// doubled so that it never reads as a field code), then escaped as a string value (\ doubled,
// newline, tab and carriage return as \n, \t, \r) so that no character ends the line.
QString desktopExecArgument(const QString& path);
