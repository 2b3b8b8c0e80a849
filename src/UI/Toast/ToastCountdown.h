#pragma once

#include "Platform/Foundation/WorkItem.h"

#include <QObject>

#include <functional>

class MainQueue;

// The copy toast's five-second countdown, ticking 30 times a second on the main queue; time
// stands still while the pointer is over the toast.
class ToastCountdown : public QObject
{
    Q_OBJECT

public:
    static constexpr double tickSeconds = 1.0 / 30.0;

    explicit ToastCountdown(MainQueue& mainQueue, QObject* parent = nullptr);
    ~ToastCountdown() override;

    // Share still to run, 1 … 0.
    double fraction() const { return m_fraction; }
    // The whole seconds the ring shows; 0 only at expiry.
    int secondsLeft() const { return m_secondsLeft; }
    bool paused() const { return m_paused; }
    double remaining() const { return m_remaining; }
    bool isRunning() const { return m_timer.isValid(); }

    // (Re)starts the countdown: at least one second long.
    void start(double seconds, std::function<bool()> isPointerInside, std::function<void()> onExpire);
    // Stops ticking; the shown values stay.
    void stop();

Q_SIGNALS:
    void changed();

private:
    void scheduleTick();
    void step();

    MainQueue& m_mainQueue;
    double m_fraction = 1;
    int m_secondsLeft = 0;
    bool m_paused = false;
    double m_remaining = 0;
    double m_total = 1;
    WorkItem m_timer;
    std::function<bool()> m_isPointerInside = [] { return false; };
    std::function<void()> m_onExpire = [] {};
};
