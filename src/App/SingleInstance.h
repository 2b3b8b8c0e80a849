#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QLocalSocket;
class QSocketNotifier;

// One running Mirvane per user: the first process listens on a local socket in the user's
// runtime folder (mode 0700, so no other user can connect), and a later one hands its callback
// URLs, or a plain "reopen", to it and exits. The socket stays open for the whole run: a peer
// is dropped at its deadline, the oldest peer makes room when too many are open, and an accept
// that fails (at the descriptor limit) is retried later. Main thread only.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    // Peers open at once; a further one closes the oldest.
    static constexpr int maximumPeers = 32;
    // A peer's whole stay, however it trickles its bytes.
    static constexpr int defaultPeerDeadlineMs = 5000;

    enum class Forwarded { taken, noAnswer, tooLong };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;
    Q_DISABLE_COPY(SingleInstance)

    // $XDG_RUNTIME_DIR/mirvane/instance; empty when the runtime folder is not ours alone.
    static QString defaultSocketPath();

    // Hands the URLs (none: a reopen request) to the running instance and waits until it has
    // taken them. URLs that do not fit one request are not sent.
    static Forwarded forward(const QStringList& urls, const QString& socketPath = defaultSocketPath());

    // Starts listening; a socket left behind by a process that is gone is replaced. False when
    // another instance answers on it or the socket cannot be made (which is logged).
    bool listen(const QString& socketPath = defaultSocketPath());
    // How long a peer may stay connected before it is dropped.
    void setPeerDeadline(int milliseconds) { m_peerDeadlineMs = milliseconds; }
    int peerCount() const { return int(m_peers.size()); }

    // Called on the main thread for each forwarded URL, in arrival order.
    std::function<void(const QString& url)> onURL;
    std::function<void()> onReopen;

private:
    void acceptPending();
    void adopt(int descriptor);
    void read(QLocalSocket* socket);
    void handle(const QStringList& request);
    void drop(QLocalSocket* socket);
    void stopListening();

    QString m_socketPath;
    int m_listenDescriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Waits out a failed accept before the next try, so a full descriptor table is not spun on.
    QTimer m_acceptRetry;
    bool m_acceptFailing = false;
    int m_peerDeadlineMs = defaultPeerDeadlineMs;
    // Oldest first.
    QList<QLocalSocket*> m_peers;
};
