#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running Mirvane per user: the first process listens on a local socket in the user's
// runtime folder (mode 0700, so no other user can connect), and a later one hands its callback
// URLs, or a plain "reopen", to it and exits. Main thread only.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // $XDG_RUNTIME_DIR/mirvane/instance.
    static QString defaultSocketPath();

    // Hands the URLs (none: a reopen request) to the running instance and waits until it has
    // taken them. False when no instance answers.
    static bool forward(const QStringList& urls, const QString& socketPath = defaultSocketPath());

    // Starts listening; a socket left behind by a process that is gone is replaced. False when
    // another instance answers on it or the socket cannot be made (which is logged).
    bool listen(const QString& socketPath = defaultSocketPath());

    // Called on the main thread for each forwarded URL, in arrival order.
    std::function<void(const QString& url)> onURL;
    std::function<void()> onReopen;

private:
    void accept();
    void read(QLocalSocket* socket);

    std::unique_ptr<QLocalServer> m_server;
};
