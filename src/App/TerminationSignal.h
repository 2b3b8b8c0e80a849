#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so that the quit
// handlers write what is still pending. The signal handler only writes a byte to a pipe; the
// quit runs on the main thread. A quit that has not ended the process a few seconds after the
// first signal (a decode or a join that does not return) is cut short: the signal then takes its
// default effect. One per process.
class TerminationSignal final : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

private:
    void received();

    int m_fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};
