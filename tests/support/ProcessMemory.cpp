/*
 * Picks one field out of a process's status file in /proc and converts it from kB to MiB; the two
 * public functions differ only in the field they ask for.
 */
#include "support/ProcessMemory.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace {

double statusMiB(qint64 pid, const QString& field)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status") : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch match
        = QRegularExpression(QRegularExpression::escape(field) + QStringLiteral(":\\s+(\\d+) kB"))
              .match(QString::fromLatin1(status.readAll()));
    // 204800 kB gives 200.0; a status without the field, as a kernel thread has, gives -1.
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
}

} // namespace

double ProcessMemory::residentMiB(qint64 pid)
{
    return statusMiB(pid, QStringLiteral("VmRSS"));
}

double ProcessMemory::peakResidentMiB(qint64 pid)
{
    return statusMiB(pid, QStringLiteral("VmHWM"));
}
