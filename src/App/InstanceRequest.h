#pragma once

#include <QByteArray>
#include <QStringList>

// What a second launch sends the running instance: a QDataStream-encoded QStringList, read
// here without trusting the counts it announces.
namespace InstanceRequest {

// A request larger than this is no callback.
constexpr qsizetype maximumBytes = 64 * 1024;

enum class Status { incomplete, invalid, complete };

struct Decoded
{
    Status status = Status::incomplete;
    QStringList items;
    // Bytes the complete request took.
    qsizetype size = 0;
};

QByteArray encode(const QStringList& items);
// Reads one request from the start of `bytes`. Incomplete while more bytes may finish it; a
// request that could only finish beyond maximumBytes, or is not well formed, is invalid.
Decoded decode(const QByteArray& bytes);

} // namespace InstanceRequest
