/*
 * Turns dates, UUIDs and documents into their stored JSON forms, and reads and writes whole files.
 * read() checks the raw bytes before parsing and reports trouble as a status with a text.
 * writeAtomically() fills a temporary file beside the target and renames it into place; a process
 * killed in between leaves that temporary behind, and removeInterruptedWrites() finds it because
 * temporaryName() builds both names.
 */
#include "Platform/Foundation/JsonCoding.h"

#include "Platform/Foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <unistd.h>

namespace {

const QDateTime& referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference;
}

const QDateTime& earliestDate()
{
    static const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    return earliest;
}

const QDateTime& latestDate()
{
    static const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    return latest;
}

} // namespace

namespace JsonCoding {

// Seconds from the start of 2001 in UTC, with milliseconds as the fraction; earlier dates are
// negative.
double encodeDate(const QDateTime& date)
{
    return static_cast<double>(referenceDate().msecsTo(date)) / 1000.0;
}

std::optional<QDateTime> decodeDate(double secondsSinceReference)
{
    // Rounding undoes the binary error of the stored fraction: 1.005 * 1000 comes out just under
    // 1005, and the cast below would cut it to 1004.
    const double milliseconds = std::round(secondsSinceReference * 1000.0);
    // Negating the range test also refuses NaN, for which both comparisons are false. The bounds,
    // years 1 to 9999, keep the cast to qint64 from overflowing.
    if (!(milliseconds >= double(referenceDate().msecsTo(earliestDate()))
            && milliseconds <= double(referenceDate().msecsTo(latestDate()))))
        return std::nullopt;
    return referenceDate().addMSecs(static_cast<qint64>(milliseconds));
}

std::optional<QDateTime> decodeDate(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    return decodeDate(value.toDouble());
}

QString encodeUuid(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> decodeUuid(const QString& text)
{
    // Only the 36-character form without braces is a stored UUID.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    // fromString() answers bad text with the null UUID, so a null result counts only when the text
    // really spells it.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

QByteArray compact(const QJsonDocument& document)
{
    return document.toJson(QJsonDocument::Compact);
}

} // namespace JsonCoding

namespace {

// JSON forbids raw control characters inside strings, but Qt's parser takes them; the byte
// offset of the first one, if any.
std::optional<qsizetype> rawControlCharacterInString(const QByteArray& bytes)
{
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!inString) {
            inString = byte == '"';
        } else if (byte == '\\') {
            // Steps over the escaped character, so that an escaped quote does not end the string.
            ++i;
        } else if (byte == '"') {
            inString = false;
        } else if (byte < 0x20) {
            return i;
        }
    }
    return std::nullopt;
}

} // namespace

namespace JsonFile {

std::optional<QByteArray> readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

ReadResult read(const QString& path)
{
    ReadResult result;
    // A missing file returns the result's initial status, not `unreadable`, and carries no error
    // text.
    if (!QFileInfo::exists(path))
        return result;
    const auto bytes = readBytes(path);
    if (!bytes) {
        result.status = ReadStatus::unreadable;
        result.error = QStringLiteral("cannot open the file");
        return result;
    }
    if (const auto offset = rawControlCharacterInString(*bytes)) {
        result.status = ReadStatus::unreadable;
        result.error = QStringLiteral("control character in a string at byte %1").arg(*offset);
        return result;
    }
    QJsonParseError parseError;
    result.document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.status = ReadStatus::unreadable;
        result.error = parseError.errorString();
        return result;
    }
    result.status = ReadStatus::ok;
    return result;
}

namespace {

// Temporaries are named by a fixed prefix and suffix round six random letters or digits, which
// no file of the user's carries by chance ("notes.json.backup" does not fit).
const QString temporaryPrefix = QStringLiteral(".");
const QString temporaryInfix = QStringLiteral(".mirvane-");
const QString temporarySuffix = QStringLiteral(".partial");

QString temporaryName(const QString& fileName, const QString& random)
{
    return temporaryPrefix + fileName + temporaryInfix + random + temporarySuffix;
}

} // namespace

bool writeAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions, QString* error)
{
    const QFileInfo given(path);
    // A link is written through, to the file it names.
    const QFileInfo target(given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath());
    QDir().mkpath(target.absolutePath());
    // Made in the target's own folder because rename() cannot cross file systems. Until
    // setAutoRemove(false) below, an early return deletes it.
    QTemporaryFile file(target.absoluteDir().filePath(temporaryName(target.fileName(), QStringLiteral("XXXXXX"))));
    const auto fail = [&file, error] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open())
        return fail();
    // The new file replaces the old one along with its mode, so the old permissions do not carry
    // over.
    file.setPermissions(permissions);
    // A full disk shows at the flush or at the sync; either leaves the old file as it was.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return fail();
    // The contents must reach the disk before the rename does, or a power cut could leave an empty
    // or short file under the target's name.
    if (::fsync(file.handle()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.close();
    // rename() replaces an existing target in one step, so a reader finds either the old file or
    // the new one; QFile::rename() would refuse to overwrite.
    if (::rename(
            QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData())
        != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

// A name does not tell an abandoned write from one still under way, so call this only while
// nothing is writing to matching files in the folder.
void removeInterruptedWrites(const QString& folder, const QString& fileNamePattern)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList({temporaryName(fileNamePattern, QStringLiteral("??????"))},
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        // The six characters before the suffix, "aB3xY9" in ".notes.json.mirvane-aB3xY9.partial".
        // The wildcard lets any character through, so ASCII letters and digits are checked here.
        const auto random = name.cend() - temporarySuffix.size() - 6;
        const bool ours
            = std::all_of(random, random + 6, [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
        const QFileInfo info(dir.filePath(name));
        // Deletes only regular files that belong to the process's effective user.
        if (!ours || info.isSymLink() || !info.isFile() || info.ownerId() != ::geteuid())
            continue;
        if (QFile::remove(info.filePath()))
            mlog(QStringLiteral("removed %1, left by an interrupted write").arg(name));
    }
}

QString moveAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    // The stamp counts whole seconds, so a second file set aside within the same second gets "-2",
    // the next "-3".
    for (int attempt = 2; QFileInfo::exists(target); ++attempt)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(attempt);
    if (!QFile::rename(path, target)) {
        mlog(QStringLiteral("✗ could not move the unreadable %1 aside").arg(QFileInfo(path).fileName()));
        return {};
    }
    mlog(QStringLiteral("✗ %1 could not be read; kept it as %2")
             .arg(QFileInfo(path).fileName(), QFileInfo(target).fileName()));
    return target;
}

} // namespace JsonFile
