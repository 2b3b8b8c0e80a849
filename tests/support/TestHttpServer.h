#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QTcpServer;

// A small HTTP/1.1 server on 127.0.0.1 that plays a backend in tests. It runs on its own
// thread, answers each request through the handler, and records every request it received.
class TestHttpServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    struct Response
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        // Seconds to wait before answering (for time-out tests).
        double delaySeconds = 0.0;
    };

    using Handler = std::function<Response(const Request&)>;

    explicit TestHttpServer(Handler handler);
    ~TestHttpServer();

    // http://127.0.0.1:<port>
    QUrl baseUrl() const;
    QList<Request> requests() const;
    void setHandler(Handler handler);

private:
    struct Worker;
    std::unique_ptr<QThread> m_thread;
    Worker* m_worker = nullptr;
    quint16 m_port = 0;
};
