/*
 * Turns a list of strings into bytes and back, by hand on the reading side. encode() lets
 * QDataStream write a big-endian count, then for each string a byte length and its UTF-16 text;
 * decode() walks the same layout and checks a length before allocating for it.
 */
#include "App/InstanceRequest.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

namespace {

// The length QDataStream writes for a null string, as opposed to 0 for an empty one.
constexpr quint32 instanceRequestNullString = 0xFFFFFFFF;

// Reads a big-endian count at `offset`; false when the bytes end first.
bool readInstanceCount(const QByteArray& bytes, qsizetype& offset, quint32& count)
{
    if (bytes.size() - offset < 4)
        return false;
    count = qFromBigEndian<quint32>(bytes.constData() + offset);
    offset += 4;
    return true;
}

} // namespace

namespace InstanceRequest {

QByteArray encode(const QStringList& items)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << items;
    return bytes;
}

Decoded decode(const QByteArray& bytes)
{
    Decoded decoded;
    qsizetype offset = 0;
    quint32 count = 0;
    if (!readInstanceCount(bytes, offset, count))
        return decoded;
    // Every item takes at least its own four-byte length.
    if (count > quint32((maximumBytes - offset) / 4))
        return {Status::invalid, {}, 0};
    QStringList items;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!readInstanceCount(bytes, offset, length))
            return decoded;
        if (length == instanceRequestNullString) {
            items.append(QString());
            continue;
        }
        if (length % 2 != 0 || length > quint32(maximumBytes - offset))
            return {Status::invalid, {}, 0};
        if (bytes.size() - offset < qsizetype(length))
            return decoded;
        QString item(qsizetype(length / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(bytes.constData() + offset, length / 2, item.data());
        offset += length;
        items.append(item);
    }
    // For the single item "ab" the size is 4 + 4 + 4 = 12: count, length and two UTF-16 units.
    return {Status::complete, items, offset};
}

} // namespace InstanceRequest
