#pragma once

#include "Platform/Foundation/MainQueue.h"

#include <QObject>

// MainQueue over the Qt event loop of the application's main thread.
// NOTE: construct it on the main thread, after the QCoreApplication.
class QtMainQueue final : public MainQueue
{
public:
    QtMainQueue();
    ~QtMainQueue() override;

    void post(std::function<void()> fn) override;
    WorkItem after(double seconds, std::function<void()> fn) override;
    bool isMainThread() const override;

private:
    QObject m_context;
};
