#pragma once

#include <QString>

#include <optional>

// How a note's image is found: by a bare file name inside the notes store's image folder.
namespace NoteImageFile {

// Not empty, no folder separator, and neither "." nor "..", which would name the folder
// itself or the one above it.
bool isUsable(const std::optional<QString>& name);
// The image's path, or none when the name is not usable.
std::optional<QString> location(const QString& imageFolder, const std::optional<QString>& name);

} // namespace NoteImageFile
