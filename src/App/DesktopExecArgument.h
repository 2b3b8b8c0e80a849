#pragma once

#include <QString>

// Writes a path as one argument of a desktop entry's Exec= line: in double quotes with ", `, $
// and \ escaped, and % doubled so that it never reads as a field code.
QString desktopExecArgument(const QString& path);
