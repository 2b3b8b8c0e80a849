#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <cmath>
#include <limits>
#include <optional>

// The stored forms shared by every JSON file and JSON value Mirvane writes.
namespace JsonCoding {

// Dates are seconds since 2001-01-01 00:00:00 UTC.
double encodeDate(const QDateTime& date);
// Absent unless the date falls within the years 1 to 9999.
std::optional<QDateTime> decodeDate(double secondsSinceReference);
// A date read from a JSON number; absent for any other JSON type or a date out of range.
std::optional<QDateTime> decodeDate(const QJsonValue& value);

// A JSON number that is a whole number within the range of T; absent otherwise.
template <typename T> std::optional<T> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < static_cast<double>(std::numeric_limits<T>::min())
        || number >= std::ldexp(1.0, std::numeric_limits<T>::digits))
        return std::nullopt;
    return static_cast<T>(number);
}

// UUIDs are written upper case without braces and read in either case.
QString encodeUuid(const QUuid& uuid);
std::optional<QUuid> decodeUuid(const QString& text);

// Compact JSON, the form every store writes.
QByteArray compact(const QJsonDocument& document);

} // namespace JsonCoding

// Whole-file reads and atomic writes.
namespace JsonFile {

enum class ReadStatus { missing, unreadable, ok };

struct ReadResult
{
    ReadStatus status = ReadStatus::missing;
    QJsonDocument document;
    QString error;
};

// Reads and parses a JSON file. A file that exists but cannot be read or parsed, or that holds a
// raw control character inside a string, is unreadable.
ReadResult read(const QString& path);
// Reads the raw bytes; absent when the file is missing or cannot be read.
std::optional<QByteArray> readBytes(const QString& path);

// Writes through a temporary file and a rename, so that the old file stays whole until the
// new one is complete. The file gets `permissions` (owner read/write by default). Creates the
// parent folder. False, with the reason in `error`, when nothing was written: a write that
// fails at any point (a full disk included) leaves the old file as it was.
bool writeAtomically(const QString& path, const QByteArray& bytes,
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner, QString* error = nullptr);

// Removes, in `folder`, what interrupted atomic writes of files matching `fileNamePattern`
// (a file name, or a wildcard such as "*.png") left behind: the temporaries that only
// writeAtomically names (".<name>.mirvane-XXXXXX.partial"), plain files of this user's. Call it
// before the first write.
void removeInterruptedWrites(const QString& folder, const QString& fileNamePattern);

// Moves an unreadable store file aside as "<name>.corrupt-<yyyyMMdd-HHmmss>" so that the store
// can write its defaults without losing what the file held. Returns the new path, or an empty
// string when the file could not be moved (the caller must then not overwrite it).
QString moveAside(const QString& path);

} // namespace JsonFile
