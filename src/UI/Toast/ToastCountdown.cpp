/*
 * Runs a countdown as a chain of one-shot work items on the main queue. start() resets the values
 * and schedules the first tick; step() asks whether the pointer is inside, takes off time if not,
 * and schedules the next one until expiry.
 */
#include "UI/Toast/ToastCountdown.h"

#include "Platform/Foundation/MainQueue.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

ToastCountdown::ToastCountdown(MainQueue& mainQueue, QObject* parent)
    : QObject(parent)
    , m_mainQueue(mainQueue)
{
}

ToastCountdown::~ToastCountdown()
{
    stop();
}

void ToastCountdown::start(double seconds, std::function<bool()> isPointerInside, std::function<void()> onExpire)
{
    stop();
    m_total = m_remaining = std::max(seconds, 1.0);
    m_fraction = 1;
    m_secondsLeft = int(std::ceil(m_total));
    m_paused = false;
    Q_EMIT changed();
    m_isPointerInside = std::move(isPointerInside);
    m_onExpire = std::move(onExpire);
    scheduleTick();
}

void ToastCountdown::stop()
{
    m_timer.cancel();
    m_timer = WorkItem();
}

void ToastCountdown::scheduleTick()
{
    // The queued call may outlive this object; the guarded pointer then reads null.
    QPointer<ToastCountdown> self(this);
    m_timer = m_mainQueue.after(tickSeconds, [self] {
        if (self)
            self->step();
    });
}

void ToastCountdown::step()
{
    const bool inside = m_isPointerInside();
    if (inside != m_paused) {
        m_paused = inside;
        Q_EMIT changed();
    }
    if (!inside) {
        m_remaining -= tickSeconds;
        if (m_remaining <= 0) {
            m_fraction = 0;
            m_secondsLeft = 0;
            stop();
            Q_EMIT changed();
            // May delete the toast's view; nothing of this object is touched afterwards.
            std::function<void()> expire = m_onExpire;
            // Runs from a local copy, so the callable survives even if it calls start(), which
            // replaces m_onExpire.
            expire();
            return;
        }
        m_fraction = m_remaining / m_total;
        // Rounded up: 4.97 left shows 5, and 0.2 shows 1.
        m_secondsLeft = std::max(1, int(std::ceil(m_remaining)));
        Q_EMIT changed();
    }
    scheduleTick();
}
