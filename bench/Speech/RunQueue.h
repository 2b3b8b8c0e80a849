#pragma once

#include <QDir>
#include <QFile>

// Seconds that this process's threads have spent runnable but waiting for a core, summed over them
// (the second figure of each thread's schedstat), or 0 where the kernel does not keep it: on a busy
// machine, what the other programs' share of the cores cost.
inline double runQueueSeconds()
{
    double waited = 0;
    const QDir threads(QStringLiteral("/proc/self/task"));
    for (const QString& thread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(threads.filePath(thread + QStringLiteral("/schedstat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (fields.size() >= 2)
            waited += fields[1].toDouble() / 1e9;
    }
    return waited;
}
