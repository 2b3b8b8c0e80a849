#include "App/SingleInstance.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"

#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

const QString kOpen = QStringLiteral("open");
const QString kReopen = QStringLiteral("reopen");
constexpr char kTaken = 'k';
// Forwarding is a local hand-over; a peer that takes longer is stuck.
constexpr int kTimeoutMs = 5000;
// A request larger than this is no callback.
constexpr qint64 kMaximumRequestBytes = 64 * 1024;

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    return Paths::runtime() + QStringLiteral("/instance");
}

bool SingleInstance::forward(const QStringList& urls, const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    out << (urls.isEmpty() ? QStringList {kReopen} : QStringList {kOpen} + urls);
    socket.write(request);
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(kTimeoutMs))
            return false;
    }
    return socket.read(1) == QByteArray(1, kTaken);
}

bool SingleInstance::listen(const QString& socketPath)
{
    // Checked before listening: binding with access options replaces a live socket silently.
    if (QFileInfo::exists(socketPath)) {
        QLocalSocket probe;
        probe.connectToServer(socketPath);
        if (probe.waitForConnected(kTimeoutMs))
            return false;
        QLocalServer::removeServer(socketPath);
    }
    // The runtime folder is the user's alone (mode 0700), which keeps other users out.
    m_server = std::make_unique<QLocalServer>();
    if (!m_server->listen(socketPath)) {
        mlog(QStringLiteral("⚠️ instance socket %1: %2").arg(socketPath, m_server->errorString()));
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > kMaximumRequestBytes) {
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    QStringList request;
    in >> request;
    if (!in.commitTransaction())
        return;
    socket->write(QByteArray(1, kTaken));
    socket->flush();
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
