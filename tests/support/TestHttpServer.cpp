/*
 * Answers HTTP requests on the loopback interface with what a handler function returns, and
 * records each complete request. The Worker lives on the server thread, where accept and readFrom
 * run, while the test calls requests and setHandler from its own. The worker's mutex guards the
 * handler and the request list that both sides use; the buffers belong to the server thread alone.
 */
#include "support/TestHttpServer.h"

#include "support/ServerThread.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

// The first header of that name wins. An absent header and an empty one both give an empty value;
// hasHeader tells them apart.
QByteArray TestHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool TestHttpServer::Request::hasHeader(const QByteArray& name) const
{
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct TestHttpServer::Worker : QObject
{
    QTcpServer server;
    mutable std::mutex mutex;
    Handler handler;
    QList<Request> requests;
    QMap<QTcpSocket*, QByteArray> buffers;

    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                buffers.remove(socket);
                socket->deleteLater();
            });
        }
    }

    void readFrom(QTcpSocket* socket)
    {
        // A request may arrive in pieces: the bytes gather here, and parsing starts over with each
        // piece until header and body are complete.
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n": with headerEnd at 100 and a body of 20 bytes, 124
        // bytes are needed.
        if (buffer.size() < headerEnd + 4 + contentLength)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);

        // The handler is copied under the lock but called outside it, so it may itself call
        // requests or setHandler without a deadlock.
        Handler current;
        {
            std::lock_guard lock(mutex);
            requests.append(request);
            current = handler;
        }
        const Response response = current ? current(request) : Response {404, {}, "text/plain", 0.0};
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Test\r\nContent-Type: "
            + response.contentType + "\r\nContent-Length: " + QByteArray::number(response.body.size())
            + "\r\nConnection: close\r\n\r\n" + response.body;
        // Holds the answer by value, since a delayed send runs after this function has returned.
        auto send = [socket, answer] {
            socket->write(answer);
            socket->disconnectFromHost();
        };
        // The timer is bound to the socket, so it lapses if the client hangs up first and the
        // socket is deleted. Other connections are served during the delay.
        if (response.delaySeconds > 0)
            QTimer::singleShot(int(response.delaySeconds * 1000), socket, send);
        else
            send();
    }
};

TestHttpServer::TestHttpServer(Handler handler)
    : m_thread(std::make_unique<QThread>())
{
    m_worker = new Worker;
    // Needs no lock, as the server thread is not running yet.
    m_worker->handler = std::move(handler);
    m_port = startServerThread(*m_thread, m_worker);
}

TestHttpServer::~TestHttpServer()
{
    stopServerThread(*m_thread, m_worker);
}

QUrl TestHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QList<TestHttpServer::Request> TestHttpServer::requests() const
{
    std::lock_guard lock(m_worker->mutex);
    return m_worker->requests;
}

void TestHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_worker->mutex);
    // A request that has already copied the old handler is still answered by it.
    m_worker->handler = std::move(handler);
}
