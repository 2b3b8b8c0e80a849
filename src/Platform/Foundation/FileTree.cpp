/*
 * Copies a tree depth first, with copy() calling itself for each entry, and removes a tree. Links
 * are treated differently: copy() goes through them, while remove() deletes the link itself and
 * leaves its target alone.
 */
#include "Platform/Foundation/FileTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FileTree {

bool copy(const QString& from, const QString& to, QString* error)
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo source(from);
    if (!source.exists())
        return fail(QStringLiteral("“%1” does not exist").arg(from));
    if (QFileInfo::exists(to))
        return fail(QStringLiteral("“%1” already exists").arg(to));
    if (!source.isDir()) {
        QFile file(from);
        if (!file.copy(to))
            return fail(QStringLiteral("couldn't copy “%1”: %2").arg(from, file.errorString()));
        return true;
    }
    if (!QDir().mkdir(to))
        return fail(QStringLiteral("couldn't create the folder “%1”").arg(to));
    // On Unix, System also lists dangling links, so one of these fails the copy instead of being
    // silently left out.
    const QStringList entries
        = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (!copy(from + QLatin1Char('/') + entry, to + QLatin1Char('/') + entry, error))
            return false;
    }
    return true;
}

bool remove(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, which still has to be deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace FileTree
