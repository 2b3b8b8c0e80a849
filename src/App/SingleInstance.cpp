/*
 * Keeps one instance per socket path and lets later launches hand their request to it. A second
 * launch calls forward(), which sends one encoded request and waits for a one-byte answer. The
 * running instance calls listen(); from then on a notifier leads to acceptPending(), adopt() turns
 * each connection into a peer in m_peers, read() decodes its bytes and handle() calls onReopen or
 * onURL. Peers leave through drop(), on disconnection, invalid data, their deadline or when newer
 * ones crowd them out.
 */
#include "App/SingleInstance.h"

#include "App/InstanceRequest.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kOpen = QStringLiteral("open");
const QString kReopen = QStringLiteral("reopen");
constexpr char kTaken = 'k';
// Forwarding is a local hand-over; a peer that takes longer is stuck.
constexpr int kTimeoutMs = 5000;
constexpr int kAcceptRetryMs = 1000;

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(kAcceptRetryMs);
    // stopListening() does not stop this timer, so the notifier may be gone when it fires;
    // acceptPending() then returns at once because the descriptor is -1.
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_notifier)
            m_notifier->setEnabled(true);
        acceptPending();
    });
}

SingleInstance::~SingleInstance()
{
    stopListening();
    // Before the members go: a peer's disconnection would otherwise reach drop().
    for (QLocalSocket* socket : std::exchange(m_peers, {})) {
        // Cuts the peer's signals to this object first, since deleting a connected socket can
        // still report a disconnection. Its deadline timer is a child and goes with it.
        socket->disconnect(this);
        delete socket;
    }
}

QString SingleInstance::defaultSocketPath()
{
    const QString runtime = Paths::runtime();
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/instance");
}

// Blocks the calling launch. Each wait has its own limit of kTimeoutMs, so connecting, writing and
// reading can together take longer than that. An empty list of URLs asks the instance to reopen.
SingleInstance::Forwarded SingleInstance::forward(const QStringList& urls, const QString& socketPath)
{
    const QByteArray request
        = InstanceRequest::encode(urls.isEmpty() ? QStringList {kReopen} : QStringList {kOpen} + urls);
    // The instance would drop it unread.
    if (request.size() > InstanceRequest::maximumBytes)
        return Forwarded::tooLong;
    if (socketPath.isEmpty())
        return Forwarded::noAnswer;
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kTimeoutMs))
        return Forwarded::noAnswer;
    socket.write(request);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return Forwarded::noAnswer;
    // The answer may already have arrived during the write, and waiting for a new readyRead would
    // then run into the timeout.
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(kTimeoutMs))
            return Forwarded::noAnswer;
    }
    return socket.read(1) == QByteArray(1, kTaken) ? Forwarded::taken : Forwarded::noAnswer;
}

// False means either that another instance answered on the path or that the socket could not be
// set up; only the second case is logged.
bool SingleInstance::listen(const QString& socketPath)
{
    // An empty path would bind a nameless abstract socket that anyone may reach.
    if (socketPath.isEmpty())
        return false;
    // Checked before listening: binding over a live socket would take it from its instance.
    if (QFileInfo::exists(socketPath)) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(kTimeoutMs))
            return false;
        // Nobody answered, so the file was left by an instance that is gone. bind() fails as long
        // as the path exists.
        QFile::remove(socketPath);
    }
    const QByteArray native = QFile::encodeName(socketPath);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // One byte must remain for the terminating zero, which the zeroed address supplies: with the
    // 108 bytes Linux has here, a path of 107 fits and one of 108 is refused.
    if (native.size() >= qsizetype(sizeof(address.sun_path))) {
        mlog(QStringLiteral("⚠️ instance socket %1: the path is too long").arg(socketPath));
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // The runtime folder is the user's alone (mode 0700), which keeps other users out.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(descriptor, SOMAXCONN) != 0) {
        // Logged before close(), which could overwrite errno.
        mlog(QStringLiteral("⚠️ instance socket %1: %2").arg(socketPath, systemError()));
        if (descriptor >= 0)
            ::close(descriptor);
        return false;
    }
    // Set only after success, so stopListening() never removes a socket file that this object did
    // not bind.
    m_socketPath = socketPath;
    m_listenDescriptor = descriptor;
    m_notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptPending);
    return true;
}

void SingleInstance::acceptPending()
{
    // One activation can stand for several waiting connections, so this accepts until the queue is
    // empty (EAGAIN).
    while (m_listenDescriptor >= 0) {
        const int descriptor = ::accept4(m_listenDescriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            if (m_acceptFailing)
                mlog(QStringLiteral("✓ instance socket accepts connections again"));
            m_acceptFailing = false;
            adopt(descriptor);
            continue;
        }
        // A signal or a peer that gave up concerns this one attempt only; the next connection may
        // be fine.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        // Out of descriptors, or another passing fault: keep the socket, try again later.
        if (!m_acceptFailing)
            mlog(QStringLiteral("⚠️ instance socket could not accept a connection (%1) — still listening")
                     .arg(systemError()));
        m_acceptFailing = true;
        // The waiting connection keeps the descriptor readable, so an enabled notifier would fire
        // without pause. The retry timer enables it again after kAcceptRetryMs.
        m_notifier->setEnabled(false);
        m_acceptRetry.start();
        return;
    }
}

void SingleInstance::adopt(int descriptor)
{
    // Peers are appended in order of arrival, so the first is the oldest.
    if (m_peers.size() >= maximumPeers)
        drop(m_peers.first());
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    m_peers.append(socket);
    // Started once: a peer that sends a byte now and then must not stay for ever.
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    deadline->start(m_peerDeadlineMs);
    // The socket is the receiver here, so the disconnect(this) in drop() leaves this connection
    // alone. A late timeout does no harm, as drop() no longer finds the socket in m_peers.
    connect(deadline, &QTimer::timeout, socket, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    // Bytes that came in before readyRead was connected would otherwise wait for the peer to send
    // more.
    if (socket->bytesAvailable() > 0)
        read(socket);
}

// Only peeks until a request is complete, so partial input stays buffered for the next readyRead.
// It then skips exactly that request's size, and the loop goes on with whatever follows it.
void SingleInstance::read(QLocalSocket* socket)
{
    while (socket->bytesAvailable() > 0) {
        // decode() refuses what could only finish beyond maximumBytes, so this is all it needs.
        const InstanceRequest::Decoded request = InstanceRequest::decode(socket->peek(InstanceRequest::maximumBytes));
        if (request.status == InstanceRequest::Status::incomplete)
            return;
        if (request.status == InstanceRequest::Status::invalid) {
            drop(socket);
            return;
        }
        socket->skip(request.size);
        // Answered before handle() runs, so the forwarding launch does not wait for the callbacks.
        socket->write(QByteArray(1, kTaken));
        socket->flush();
        handle(request.items);
    }
}

void SingleInstance::handle(const QStringList& request)
{
    // value(0) yields an empty string for an empty request, which matches neither word and is
    // ignored.
    if (request.value(0) == kReopen) {
        mlog(QStringLiteral("↩︎ reopen requested by a second launch"));
        if (onReopen)
            onReopen();
    } else if (request.value(0) == kOpen) {
        for (qsizetype i = 1; i < request.size(); ++i) {
            if (onURL)
                onURL(request[i]);
        }
    }
}

void SingleInstance::drop(QLocalSocket* socket)
{
    // Makes a second call for the same peer harmless, for example when its deadline and its
    // disconnection both lead here.
    if (!m_peers.removeOne(socket))
        return;
    socket->disconnect(this);
    socket->abort();
    // Deletion is deferred because drop() may run inside one of the socket's own signals, or under
    // read(), which still holds the pointer.
    socket->deleteLater();
}

// Can be called repeatedly; the descriptor tells whether there is anything to stop. Peers already
// accepted stay connected.
void SingleInstance::stopListening()
{
    if (m_listenDescriptor < 0)
        return;
    // The notifier goes before the descriptor is closed, since it must not watch a number the
    // system may hand out again.
    m_notifier.reset();
    ::close(m_listenDescriptor);
    m_listenDescriptor = -1;
    QFile::remove(m_socketPath);
}
