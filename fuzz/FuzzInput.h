#pragma once

#include "Platform/Foundation/Log.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// What every target shares: the input as bytes, a scratch folder emptied between inputs, and
// a stop that libFuzzer reports as a crash with the input that caused it.
namespace FuzzInput {

inline QByteArray bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A folder of this process's, empty at every call.
inline QString emptyFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/mirvane-fuzz-XXXXXX"));
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        QFileInfo(dir.filePath(name)).isDir() ? (void)QDir(dir.filePath(name)).removeRecursively()
                                              : (void)QFile::remove(dir.filePath(name));
    return folder.path();
}

inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

// A property of the code under test that the input broke.
inline void require(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace FuzzInput
