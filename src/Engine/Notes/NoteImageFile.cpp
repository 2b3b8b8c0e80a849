/*
 * Turns the image name stored with a note into a path directly inside the image folder, and gives
 * none for a name that could lead elsewhere.
 */
#include "Engine/Notes/NoteImageFile.h"

#include <QDir>

namespace NoteImageFile {

bool isUsable(const std::optional<QString>& name)
{
    if (!name || name->isEmpty() || *name == QLatin1String(".") || *name == QLatin1String(".."))
        return false;
    return !name->contains(QLatin1Char('/')) && !name->contains(QChar::Null);
}

std::optional<QString> location(const QString& imageFolder, const std::optional<QString>& name)
{
    if (!isUsable(name))
        return std::nullopt;
    return QDir(imageFolder).filePath(*name);
}

} // namespace NoteImageFile
