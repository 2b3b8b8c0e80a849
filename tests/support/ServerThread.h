#pragma once

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QThread>

#include <future>

// Test servers answer on a thread of their own, so that a test may block on its client. `Worker`
// is a QObject holding a QTcpServer `server` and taking each connection in `accept()`.

// Moves the worker onto `thread`, starts it and listens on a free loopback port, returned.
template <typename Worker> quint16 startServerThread(QThread& thread, Worker* worker)
{
    worker->moveToThread(&thread);
    worker->server.moveToThread(&thread);
    thread.start();
    std::promise<quint16> port;
    QMetaObject::invokeMethod(worker, [worker, &port] {
        QObject::connect(&worker->server, &QTcpServer::newConnection, worker, [worker] { worker->accept(); });
        worker->server.listen(QHostAddress::LocalHost, 0);
        port.set_value(worker->server.serverPort());
    });
    return port.get_future().get();
}

// Closes the server and ends the thread; the worker is deleted on its own thread once that
// thread's loop has stopped.
template <typename Worker> void stopServerThread(QThread& thread, Worker* worker)
{
    QMetaObject::invokeMethod(
        worker, [worker] { worker->server.close(); }, Qt::BlockingQueuedConnection);
    worker->deleteLater();
    thread.quit();
    thread.wait();
}
