/*
 * Takes the lock by trying without blocking, sleeping 20 ms between tries. The open descriptor is
 * the lock: it reaches m_descriptor only on success, and closing it in the destructor releases it.
 */
#include "Platform/Foundation/FileLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const QString& path, int waitMs)
{
    // O_CLOEXEC keeps programs started later from inheriting the descriptor and, with it, the
    // lock. O_NOFOLLOW refuses a path that ends in a symbolic link.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        m_error
            = QStringLiteral("couldn't open the lock “%1”: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QDeadlineTimer deadline(waitMs);
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_error = QStringLiteral("couldn't take the lock “%1”: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            ::close(descriptor);
            return;
        }
        // Tested after a try, so a wait of 0 still makes one attempt.
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("another process has held the lock “%1” too long").arg(path);
            ::close(descriptor);
            return;
        }
        QThread::msleep(20);
    }
    m_descriptor = descriptor;
}

FileLock::~FileLock()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}
