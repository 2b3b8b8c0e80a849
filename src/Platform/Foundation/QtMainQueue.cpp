/*
 * Runs work on the main thread by queuing it to a QObject that lives there. Delayed work takes two
 * steps: a posted job starts the timer, whose callback checks for cancellation before it calls fn.
 */
#include "Platform/Foundation/QtMainQueue.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <cmath>

QtMainQueue::QtMainQueue()
{
    m_context.moveToThread(QCoreApplication::instance()->thread());
}

QtMainQueue::~QtMainQueue() = default;

void QtMainQueue::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(&m_context, std::move(fn), Qt::QueuedConnection);
}

WorkItem QtMainQueue::after(double seconds, std::function<void()> fn)
{
    WorkItem item = WorkItem::make();
    // Rounds up so that a short delay is not cut to nothing: 0.0004 s becomes 1 ms. A negative
    // delay becomes 0.
    const int milliseconds = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0));
    auto fire = [item, fn = std::move(fn)] {
        if (!item.isCancelled())
            fn();
    };
    // The timer must be started on the main thread.
    post([this, milliseconds, fire = std::move(fire)]() mutable {
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, &m_context, std::move(fire));
    });
    return item;
}

bool QtMainQueue::isMainThread() const
{
    return QThread::currentThread() == m_context.thread();
}
