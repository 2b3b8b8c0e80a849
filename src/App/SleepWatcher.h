#pragma once

#include <QObject>

#include <functional>

// The machine going to sleep and waking up, from logind's PrepareForSleep signal on the system
// bus (true before sleep, false after wake). Without a system bus or logind nothing is reported.
class SleepWatcher final : public QObject
{
    Q_OBJECT

public:
    explicit SleepWatcher(QObject* parent = nullptr);

    // Whether the signal is being watched.
    bool isWatching() const { return m_watching; }

    std::function<void()> onWillSleep;
    std::function<void()> onDidWake;

private Q_SLOTS:
    // D-Bus delivers signals only to slots named by signature.
    void prepareForSleep(bool sleeping);

private:
    bool m_watching = false;
};
