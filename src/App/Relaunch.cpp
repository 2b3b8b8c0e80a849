/*
 * Hands over from a running process to a fresh copy of it. The old process calls start(), which
 * stores the URLs before it launches the copy, so they are on disk by the time the copy looks for
 * them. The copy learns the old pid from its environment and polls until that process is gone.
 * Both sides find the file through forwardedURLsPath().
 */
#include "App/Relaunch.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

namespace {

QString forwardedURLsPath()
{
    return Paths::runtime() + QStringLiteral("/forwarded-urls");
}

} // namespace

namespace Relaunch {

bool start(const QString& executable, const QStringList& urls)
{
    if (!urls.isEmpty()) {
        // QSaveFile puts the new content in place only at commit(), so the copy cannot read a
        // half-written list.
        QSaveFile file(forwardedURLsPath());
        if (file.open(QIODevice::WriteOnly)) {
            file.write(urls.join(QLatin1Char('\n')).toUtf8());
            file.commit();
        }
    }
    QProcess process;
    process.setProgram(executable);
    process.setArguments({});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(waitForPidVariable), QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    const bool started = process.startDetached();
    if (!started)
        mlog(QStringLiteral("⚠️ relaunch of %1 did not start").arg(executable));
    return started;
}

void waitForPredecessor()
{
    const QByteArray pid = qgetenv(waitForPidVariable);
    // Removed even when its value is unusable, so that processes started from here do not inherit
    // it.
    qunsetenv(waitForPidVariable);
    bool isNumber = false;
    pid.toLongLong(&isNumber);
    // An ordinary start has no variable, and the empty value is no number.
    if (!isNumber)
        return;
    const QString procEntry = QStringLiteral("/proc/") + QString::fromLatin1(pid);
    QDeadlineTimer deadline(10000);
    // The predecessor is not a child of this process, so waitpid() cannot wait for it.
    while (QFileInfo::exists(procEntry) && !deadline.hasExpired())
        QThread::msleep(50);
}

QStringList takeForwardedURLs()
{
    QFile file(forwardedURLsPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    file.remove();
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace Relaunch
