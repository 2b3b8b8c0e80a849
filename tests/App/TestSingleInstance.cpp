#include "App/SingleInstance.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    // forward() blocks until the instance has answered, so it runs on a worker while the main
    // thread's event loop lets the instance read.
    static bool forwardFromWorker(const QStringList& urls, const QString& path)
    {
        QFuture<bool> sent = QtConcurrent::run([urls, path] { return SingleInstance::forward(urls, path); });
        if (!QTest::qWaitFor([&] { return sent.isFinished(); }, 10000))
            return false;
        return sent.result();
    }

private Q_SLOTS:
    void forwardedLinksArriveInOrderAndReopenIsItsOwnRequest()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance instance;
        QStringList received;
        int reopens = 0;
        instance.onURL = [&](const QString& url) { received.append(url); };
        instance.onReopen = [&] { ++reopens; };
        QVERIFY(instance.listen(path));

        const QStringList links {
            QStringLiteral("mirvane://auth?code=1"), QStringLiteral("mirvane://auth?code=2'\" $x")};
        QVERIFY(forwardFromWorker(links, path));
        QCOMPARE(received, links);
        QCOMPARE(reopens, 0);

        QVERIFY(forwardFromWorker({}, path));
        QCOMPARE(reopens, 1);
        QCOMPARE(received, links);
    }

    // A second instance must not take over the socket of one that runs.
    void aLiveInstanceKeepsItsSocket()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance first;
        QVERIFY(first.listen(path));
        int firstReopens = 0;
        first.onReopen = [&] { ++firstReopens; };

        SingleInstance second;
        QFuture<bool> listening = QtConcurrent::run([&] { return second.listen(path); });
        QVERIFY(QTest::qWaitFor([&] { return listening.isFinished(); }, 10000));
        QVERIFY(!listening.result());
        QVERIFY(forwardFromWorker({}, path));
        QCOMPARE(firstReopens, 1);
    }

    // A socket file left by a process that is gone is replaced.
    void aStaleSocketIsReplaced()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));

        QVERIFY(!SingleInstance::forward({}, path));
        SingleInstance instance;
        QVERIFY(instance.listen(path));
        int reopens = 0;
        instance.onReopen = [&] { ++reopens; };
        QVERIFY(forwardFromWorker({}, path));
        QCOMPARE(reopens, 1);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
