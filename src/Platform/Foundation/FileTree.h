#pragma once

#include <QString>

// Whole folder trees: copies that keep going through links, and removals.
namespace FileTree {

// Copies the file or folder at `from`, with everything inside it, to `to`, which must not
// exist yet. Links are followed (a link to a folder is copied as that folder). False, with the
// reason in `error`, when anything could not be copied; what was copied so far is left for
// the caller to remove.
bool copy(const QString& from, const QString& to, QString* error = nullptr);

// Removes a file or a folder with its contents. True when nothing is left at `path`.
bool remove(const QString& path);

} // namespace FileTree
