/*
 * Reads and writes files in a temporary folder from outside the store that uses it. read and
 * movedAside share contents, which returns an empty array for a file it cannot open, so a missing
 * file and an empty one look alike.
 */
#include "support/StoreFolder.h"

#include <QDir>
#include <QFile>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

StoreFolder::StoreFolder(QString fileName)
    : m_fileName(std::move(fileName))
{
}

bool StoreFolder::write(const QByteArray& bytes) const
{
    QFile file(storeFile());
    // Opening truncates, so the bytes replace whatever the file held.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray StoreFolder::read() const
{
    return contents(storeFile());
}

QList<QByteArray> StoreFolder::movedAside() const
{
    QList<QByteArray> copies;
    const QStringList names
        = QDir(path()).entryList({m_fileName + QStringLiteral(".corrupt-*")}, QDir::Files, QDir::Name);
    for (const QString& name : names)
        copies.append(contents(filePath(name)));
    return copies;
}
