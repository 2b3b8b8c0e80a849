/*
 * Tests the local socket through which a later launch hands its links to the running instance: the
 * coding of requests, the limits on a peer's data and stay, and who holds the socket path.
 * SingleInstance reads on the main thread's event loop and reports through onURL and onReopen.
 * forward() plays the later launch, with an empty list asking for a reopen, and raw sockets play
 * peers that stall or send nonsense. Whatever waits for the instance has to keep that event loop
 * running.
 */
#include "App/InstanceRequest.h"
#include "App/SingleInstance.h"

#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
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
        // The lambda copies both arguments, because after a timeout the worker may outlive this
        // call.
        QFuture<SingleInstance::Forwarded> sent
            = QtConcurrent::run([urls, path] { return SingleInstance::forward(urls, path); });
        // Waiting here runs the event loop. Asking for result() at once would block the main
        // thread, and with it the instance that has to answer. For the same reason a timeout
        // returns without touching result().
        if (!QTest::qWaitFor([&] { return sent.isFinished(); }, 10000))
            return false;
        return sent.result() == SingleInstance::Forwarded::taken;
    }

    // A raw, non-blocking connection to the socket; -1 when none could be made now.
    static int connectRaw(const QString& path)
    {
        // Non-blocking, because the instance accepts on this same thread: with a full queue a
        // blocking connect would wait for good.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        // The zero fill supplies the NUL after the copied path, which therefore has to be shorter
        // than sun_path.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // True once the peer has closed the connection (read gives end of file or an error).
    static bool closedByPeer(int fd)
    {
        char byte = 0;
        // Zero is end of file, EAGAIN means open but quiet, and other errors, such as a reset,
        // count as closed. A byte that does arrive is consumed and counts as open.
        const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }

private Q_SLOTS:
    void requestsSurviveTheirCoding_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::newRow("reopen") << QStringList {"reopen"};
        QTest::newRow("links") << QStringList {"open", "mirvane://auth?handoff=1", QString::fromUtf8("ünïcode ✓")};
        // Qt compares a null and an empty string as equal, so this row does not tell which of them
        // comes back.
        QTest::newRow("empty and null items") << QStringList {"open", "", QString()};
    }

    void requestsSurviveTheirCoding()
    {
        QFETCH(QStringList, items);
        const QByteArray bytes = InstanceRequest::encode(items);
        // The extra bytes show that decoding stops at the request's own end and reports that size,
        // not the buffer's.
        const InstanceRequest::Decoded decoded = InstanceRequest::decode(bytes + "trailing");
        QCOMPARE(decoded.status, InstanceRequest::Status::complete);
        QCOMPARE(decoded.items, items);
        QCOMPARE(decoded.size, bytes.size());
        // A stream may be cut at any byte, so each shorter prefix, the empty one included, must
        // ask for more and not be rejected.
        for (qsizetype cut = 0; cut < bytes.size(); ++cut)
            QCOMPARE(InstanceRequest::decode(bytes.left(cut)).status, InstanceRequest::Status::incomplete);
    }

    // Announced sizes are checked before anything is set aside for them.
    void hostileRequestIsDroppedAndTheInstanceStillAnswers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The count comes first, high byte first: 0xfffffff0 is 4,294,967,280 items.
        QTest::newRow("a count of four billion") << QByteArray::fromHex("fffffff0");
        // Two items, the first of 2,147,483,646 bytes. The length is even, so the rule against odd
        // lengths is not what stops it.
        QTest::newRow("a string of two gigabytes") << QByteArray::fromHex("00000002"
                                                                          "7ffffffe");
        // All three announced bytes are there, so the request is not merely incomplete: the odd
        // length itself has to be refused.
        QTest::newRow("an odd string length") << QByteArray::fromHex("00000001"
                                                                     "00000003"
                                                                     "000000");
        // Count, length, 65,520 bytes of text and the next length make 65,532 bytes, still below
        // 65,536. The 16 bytes announced last would end at 65,548, so the total has to be checked,
        // not each string alone.
        QTest::newRow("a string that would end beyond 64 KiB") << QByteArray::fromHex("00000002"
                                                                                      "0000fff0")
                + QByteArray(0xfff0, 'x') + QByteArray::fromHex("00000010");
        QTest::newRow("garbage after a request") << InstanceRequest::encode({"open"}) + QByteArray(8, 'x');
    }

    void hostileRequestIsDroppedAndTheInstanceStillAnswers()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance instance;
        int reopens = 0;
        instance.onReopen = [&] { ++reopens; };
        QVERIFY(instance.listen(path));
        const int fd = connectRaw(path);
        QVERIFY(fd >= 0);
        // A non-blocking send may take only part, so the offset is kept between polls. The
        // instance may also hang up before the last byte, which ends the loop as well.
        // MSG_NOSIGNAL turns a write to a closed socket into an error where SIGPIPE would end the
        // test.
        qsizetype sent = 0;
        QVERIFY(QTest::qWaitFor([&] {
            const ssize_t wrote = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (wrote > 0)
                sent += wrote;
            return sent == bytes.size() || closedByPeer(fd);
        }));
        QVERIFY(QTest::qWaitFor([&] { return closedByPeer(fd); }));
        ::close(fd);
        QVERIFY(forwardFromWorker({}, path));
        // Exactly one: the reopen comes from the forward just made, and the dropped bytes caused
        // none.
        QCOMPARE(reopens, 1);
    }

    // The deadline holds for the whole stay: a byte now and then does not put it off.
    void slowPeerIsDroppedAtItsDeadline_data()
    {
        QTest::addColumn<bool>("trickles");
        QTest::newRow("silent") << false;
        QTest::newRow("one byte at a time") << true;
    }

    void slowPeerIsDroppedAtItsDeadline()
    {
        QFETCH(bool, trickles);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance instance;
        instance.setPeerDeadline(100);
        QVERIFY(instance.listen(path));
        const int fd = connectRaw(path);
        QVERIFY(fd >= 0);
        // connect() succeeds as soon as the connection is queued, so this waits until the instance
        // has really taken the peer. Otherwise the zero checked at the end could be the count from
        // before.
        QVERIFY(QTest::qWaitFor([&] { return instance.peerCount() == 1; }));
        // One link that would end after 64,000 more bytes, sent a byte per poll.
        const QByteArray request = QByteArray::fromHex("00000002"
                                                       "0000fa00");
        // With its 8 header bytes that link ends at 64,008, within the size limit, so only the
        // deadline can drop the peer. Even at a byte per millisecond it would take 64 seconds, far
        // longer than the wait below.
        qsizetype sent = 0;
        QVERIFY(QTest::qWaitFor([&] {
            if (closedByPeer(fd))
                return true;
            // Both rows send the 8 header bytes. The silent one then stops, and the other goes on
            // with filler.
            if (trickles || sent < request.size()) {
                const char byte = sent < request.size() ? request[sent] : 'x';
                if (::send(fd, &byte, 1, MSG_NOSIGNAL) == 1)
                    ++sent;
            }
            return false;
        }));
        QCOMPARE(instance.peerCount(), 0);
        ::close(fd);
    }

    // 1,100 connections that say nothing, more than the descriptor limit allows: the instance
    // keeps its socket and answers the next launch.
    void idleConnectionsBeyondTheDescriptorLimitLeaveTheInstanceAnswering()
    {
        rlimit original {};
        QCOMPARE(getrlimit(RLIMIT_NOFILE, &original), 0);
        rlimit lowered = original;
        // Taking the smaller value never raises the limit. Both ends of a connection live in this
        // process, so an accepted one costs two descriptors and 1,100 attempts cannot all fit in
        // 1,024.
        lowered.rlim_cur = std::min<rlim_t>(original.rlim_cur, 1024);
        QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("instance"));
        SingleInstance instance;
        int reopens = 0;
        instance.onReopen = [&] { ++reopens; };
        QVERIFY(instance.listen(path));

        QList<int> idle;
        int refused = 0;
        for (int attempt = 0; attempt < 1100; ++attempt) {
            const int fd = connectRaw(path);
            if (fd >= 0)
                idle.append(fd);
            else
                ++refused;
            // Lets the instance accept or turn away connections as they come; without it they
            // would only pile up in the queue.
            QCoreApplication::processEvents();
        }
        // Shows that the flood really hit a limit; otherwise the checks after it would prove
        // little.
        QVERIFY(refused > 0);
        QVERIFY(instance.peerCount() <= SingleInstance::maximumPeers);
        QVERIFY(QFileInfo::exists(path));

        // Room for the next launch's connection and the worker that makes it.
        for (int i = 0; i < 64 && !idle.isEmpty(); ++i)
            ::close(idle.takeLast());
        QVERIFY(forwardFromWorker({}, path));
        QCOMPARE(reopens, 1);
        for (const int fd : std::as_const(idle))
            ::close(fd);
        // The limit belongs to the whole process, so the tests that follow would inherit the
        // lowered one.
        setrlimit(RLIMIT_NOFILE, &original);
    }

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

        // Quotes, a dollar sign and a blank must arrive as they were sent, with no shell-like
        // reading on the way.
        const QStringList links {
            QStringLiteral("mirvane://auth?code=1"), QStringLiteral("mirvane://auth?code=2'\" $x")};
        QVERIFY(forwardFromWorker(links, path));
        // No further wait is needed: the worker has its answer, and by then the links must have
        // been handed over.
        QCOMPARE(received, links);
        QCOMPARE(reopens, 0);

        QVERIFY(forwardFromWorker({}, path));
        QCOMPARE(reopens, 1);
        QCOMPARE(received, links);

        // Over the 64 KiB a request may take: not sent, and said so.
        const QString huge = QStringLiteral("mirvane://auth?code=") + QString(InstanceRequest::maximumBytes / 2, 'x');
        // Half of 65,536 is 32,768 characters, which at two bytes each fill the limit before the
        // prefix is counted. The call can run on the main thread because nothing is sent and no
        // answer awaited.
        QCOMPARE(SingleInstance::forward({huge}, path), SingleInstance::Forwarded::tooLong);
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
        // On a worker, so that the main thread stays free to let the first instance answer if it
        // is asked.
        QFuture<bool> listening = QtConcurrent::run([&] { return second.listen(path); });
        QVERIFY(QTest::qWaitFor([&] { return listening.isFinished(); }, 10000));
        QVERIFY(!listening.result());
        // A false return is not enough: the path must still lead to the first instance, neither
        // removed nor bound anew.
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
        // Closing a bound socket does not remove its file, so bind and close leave what a process
        // that died would leave.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(path));

        // Nobody listens, so the connection is refused at once and this may run on the main
        // thread. It has to come before listen(), which puts a live socket at the path.
        QCOMPARE(SingleInstance::forward({}, path), SingleInstance::Forwarded::noAnswer);
        SingleInstance instance;
        QVERIFY(instance.listen(path));
        int reopens = 0;
        instance.onReopen = [&] { ++reopens; };
        QVERIFY(forwardFromWorker({}, path));
        QCOMPARE(reopens, 1);
    }
};

// Sets up an application without a display, which still provides the event loop these tests wait
// on.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "TestSingleInstance.moc"
