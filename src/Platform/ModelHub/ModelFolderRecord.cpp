/*
 * Converts a model folder's record between text and memory, and measures single files:
 * fileIdentity() from metadata alone, sha256Of() by reading all the bytes. read() takes the line
 * form that write() produces and gives the record whole or not at all. Nothing here compares a
 * file with its recorded digest; that is left to the caller.
 */
#include "Platform/ModelHub/ModelFolderRecord.h"

#include "Platform/Foundation/JsonCoding.h"
#include "Platform/ModelHub/ModelHubClient.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

std::optional<ModelFolderRecord> ModelFolderRecord::read(const QString& folder)
{
    const std::optional<QByteArray> bytes = JsonFile::readBytes(folder + QLatin1Char('/') + fileName);
    if (!bytes)
        return std::nullopt;
    // The second separator is a space or a star, sha256sum's marks for text and binary mode;
    // write() puts two spaces.
    static const QRegularExpression line(QStringLiteral("^([0-9a-f]{64}) [ *](.+)$"));
    ModelFolderRecord record;
    for (const QString& text : QString::fromUtf8(*bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (text.startsWith(QStringLiteral("# "))) {
            record.source = text.mid(2);
            continue;
        }
        const QRegularExpressionMatch match = line.match(text);
        // A path out of the folder makes the whole record unusable, as a damaged one.
        if (!match.hasMatch() || !ModelHubClient::isSafeRelativePath(match.captured(2)))
            return std::nullopt;
        record.files.append({match.captured(2), match.captured(1).toLatin1()});
    }
    // A source line without any file says nothing about the folder's content, so it counts as no
    // record.
    if (record.files.isEmpty())
        return std::nullopt;
    return record;
}

bool ModelFolderRecord::write(const QString& folder) const
{
    QByteArray text = "# " + source.toUtf8() + '\n';
    for (const Entry& entry : files)
        text += entry.sha256 + "  " + entry.path.toUtf8() + '\n';
    return JsonFile::writeAtomically(folder + QLatin1Char('/') + fileName, text);
}

std::optional<QByteArray> ModelFolderRecord::fileIdentity(const QString& path)
{
    struct stat status
    { };
    // stat() follows links, so a link to a plain file gives the identity of the file it leads to.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Whole nanoseconds since the epoch: 12 s and 5 ns become 12000000005.
    const qint64 changed = qint64(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
    return QByteArray::number(qint64(status.st_size)) + ' ' + QByteArray::number(changed) + ' '
        + QByteArray::number(qulonglong(status.st_ino));
}

QByteArray ModelFolderRecord::sha256Of(const QString& path, QString* error)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) {
        *error = file.errorString();
        return {};
    }
    return hash.result().toHex();
}
