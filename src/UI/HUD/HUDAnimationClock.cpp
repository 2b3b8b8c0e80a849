/*
 * Relays a precise 16 ms timer as ticked, about 60 times a second while switched on.
 */
#include "UI/HUD/HUDAnimationClock.h"

HUDAnimationClock::HUDAnimationClock(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &HUDAnimationClock::ticked);
}

void HUDAnimationClock::setRunning(bool running)
{
    // Starting an active QTimer restarts its interval, so repeated calls with true would delay the
    // next tick.
    if (running && !m_timer.isActive())
        m_timer.start();
    else if (!running && m_timer.isActive())
        m_timer.stop();
}
