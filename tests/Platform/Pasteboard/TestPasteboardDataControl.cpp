/*
 * Checks clipboard reading and writing against a running Wayland compositor, with wl-copy and
 * wl-paste acting as the other programs. While such a program runs, the tests keep the event loop
 * turning, since this process has to serve its own selection and notice changes to it. Where
 * another program takes the clipboard, the test notes the change count first and goes on once it
 * has risen. To play a compositor that disappears, one test connects through a relay socket that
 * it can cut when it likes.
 */
#include "Platform/Pasteboard/PasteboardDataControl.h"
#include "support/ClipboardOwnerText.h"

#include <QProcess>
#include <QTest>

#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket between one Wayland client and sway's, served on a thread of its own, that hangs up
// on the client as a compositor that goes away does. Bytes only: no file descriptors pass.
class CompositorRelay
{
public:
    CompositorRelay()
    {
        // The process id keeps two test runs in the same runtime folder from using one socket
        // name.
        m_path = QStringLiteral("%1/mirvane-relay-%2").arg(qEnvironmentVariable("XDG_RUNTIME_DIR")).arg(getpid());
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(m_path);
        // The socket is already listening when the constructor returns, so a client can connect
        // before the thread gets to accept it. If a step fails, no thread is started and hangUp
        // has nothing to do.
        if (bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || listen(m_listener, 1) != 0 || pipe(m_stop) != 0)
            return;
        // Started last, because serve reads the listener and the pipe as soon as it runs.
        m_thread = std::thread([this] { serve(); });
    }
    ~CompositorRelay()
    {
        // The thread must have ended before the listener it polls is closed.
        hangUp();
        close(m_listener);
        // The socket's file outlives its descriptor and has to be removed by name.
        unlink(m_path.toUtf8().constData());
    }

    QString path() const { return m_path; }
    // May be called more than once: after the join the thread is no longer joinable, so the
    // destructor's call returns at once when a test has already hung up.
    void hangUp()
    {
        if (!m_thread.joinable())
            return;
        (void)!write(m_stop[1], "x", 1);
        // serve closes both connections before it ends, so once this returns the client has been
        // cut off. Only then can the pipe that the thread polls be closed.
        m_thread.join();
        close(m_stop[0]);
        close(m_stop[1]);
    }

private:
    static sockaddr_un addressOf(const QString& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Cuts a path that is too long for the field and always ends it with a zero byte.
        qstrncpy(address.sun_path, path.toUtf8().constData(), sizeof address.sun_path);
        return address;
    }

    // Handles a single client: waits for it, connects to the real compositor, then copies bytes
    // both ways until a stop byte arrives or either side ends.
    void serve()
    {
        pollfd waiting[2] = {{m_listener, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // Waits without a time limit for a client or for the stop byte. If only the stop byte
        // came, there is no connection to close.
        if (poll(waiting, 2, -1) <= 0 || !(waiting[0].revents & POLLIN))
            return;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int compositor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(
            qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + qEnvironmentVariable("WAYLAND_DISPLAY"));
        if (::connect(compositor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // The stop byte is never read out of the pipe, so it stays visible to this second poll
            // even if it arrived during the first.
            pollfd fds[3] = {{client, POLLIN, 0}, {compositor, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            while (poll(fds, 3, -1) > 0 && !(fds[2].revents & POLLIN)) {
                if (!pass(fds[0], compositor) || !pass(fds[1], client))
                    break;
            }
        }
        // Both ends are closed however the loop ended, also when the compositor could not be
        // reached. Closing the client's end is what the client sees as the loss.
        close(compositor);
        close(client);
    }

    // Moves at most one buffer and returns false when the relay should end. What does not fit in
    // 4096 bytes stays in the socket, and the next poll reports it again.
    static bool pass(const pollfd& from, int to)
    {
        // Nothing to read is no reason to stop. A hang-up is read like data, so bytes sent before
        // it are still passed on until read returns 0.
        if (!(from.revents & (POLLIN | POLLHUP)))
            return true;
        char buffer[4096];
        const ssize_t n = read(from.fd, buffer, sizeof buffer);
        // End of stream, a read error and a partial write all end the relay. The first test also
        // keeps a negative n from being turned into a huge size.
        return n > 0 && write(to, buffer, size_t(n)) == n;
    }

    QString m_path;
    int m_listener = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// Without --no-newline, wl-paste may add a line end and break the exact comparisons. A timeout
// gives a marker text, so it shows up in the failed comparison instead of looking like an empty
// clipboard.
QString wlPaste(const QStringList& options = {})
{
    QProcess process;
    process.start(QStringLiteral("wl-paste"), QStringList {QStringLiteral("--no-newline")} + options);
    // wl-paste waits for the owner: this process, whose event loop must answer meanwhile.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return QStringLiteral("<no answer>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

class CountingProvider final : public PasteboardTextProvider
{
public:
    QString provideText() override
    {
        ++calls;
        return QStringLiteral("promised text");
    }
    // Shows both when the text was made and how often.
    int calls = 0;
};

} // namespace

// The Wayland clipboard as other clients see it (wl-clipboard is the outside witness), under
// the headless sway of with-sway-session.sh; nothing here has a window or the focus.
class TestPasteboardDataControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesReachOtherClients()
    {
        PasteboardDataControl board;
        QVERIFY2(board.isAvailable(), qPrintable(board.failure()));
        const qint64 before = board.changeCount();
        // The umlaut, the sharp s and the euro sign take several bytes each in UTF-8, so a wrong
        // encoding on either side would show.
        const QString text = QStringLiteral("Grüße from Wayland, 42 €");
        const qint64 written = board.setString(text, false);
        QVERIFY(written > before);
        // The number returned by the write is the count that stays: the compositor's notice of
        // this selection must not raise it again.
        QCOMPARE(board.changeCount(), written);
        QCOMPARE(wlPaste(), text);
        // Its own selection reads back without a deadlock on its own connection.
        QCOMPARE(board.string(), text);
    }

    void readsWhatOthersWrite()
    {
        PasteboardDataControl board;
        const qint64 before = board.changeCount();
        QProcess owner;
        // In the foreground wl-copy stays the process started here, so its state tells when it has
        // lost the clipboard.
        owner.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground"), QStringLiteral("from outside")});
        QVERIFY(QTest::qWaitFor([&] { return board.changeCount() > before; }, 10000));
        QCOMPARE(board.string(), QStringLiteral("from outside"));
        // Replacing it ends the other owner's claim, and the change is counted once more.
        const qint64 ours = board.setString(QStringLiteral("ours"), false);
        QVERIFY(QTest::qWaitFor([&] { return owner.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(board.changeCount(), ours);
    }

    // What the paste saves of another client's clipboard: read whole, or given up on when it is
    // over the limit or its owner is frozen or trickles, with nothing of it kept.
    void boundedReadOfAnotherOwner_data()
    {
        QTest::addColumn<qsizetype>("size");
        // "frozen": stopped once it owns the clipboard; "trickling": sends 64 bytes every 50 ms.
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("failure");
        QTest::newRow("a short text") << qsizetype(0) << QString() << QString();
        // Below the 16 MB limit: 2 * 1024 * 1024 is 2097152 bytes against 16777216. The next row,
        // with 67108864 bytes, is above it.
        QTest::newRow("2 MB") << qsizetype(2) * 1024 * 1024 << QString() << QString();
        QTest::newRow("64 MB") << qsizetype(64) * 1024 * 1024 << QString()
                               << QStringLiteral("the clipboard holds more than 16 MB");
        // Messages are compared by their beginning, and this row leaves open how the sentence
        // about the owner goes on.
        QTest::newRow("a frozen owner") << qsizetype(0) << QStringLiteral("frozen")
                                        << QStringLiteral("the clipboard's owner");
        QTest::newRow("a trickling owner")
            << qsizetype(0) << QStringLiteral("trickling") << QStringLiteral("the clipboard's owner did not send");
    }

    void boundedReadOfAnotherOwner()
    {
        QFETCH(qsizetype, size);
        QFETCH(QString, owner);
        QFETCH(QString, failure);
        const bool frozen = owner == QLatin1String("frozen");
        const ClipboardOwnerText offered(size);
        QVERIFY(offered.written);

        PasteboardDataControl board;
        // Noted before the owner starts, so its claim cannot slip by unseen.
        const qint64 before = board.changeCount();
        QProcess process;
        if (owner == QLatin1String("trickling")) {
            process.start(QStringLiteral(MIRVANE_TRICKLE_OWNER), {QStringLiteral("wayland")});
        } else {
            process.setStandardInputFile(offered.path);
            process.start(QStringLiteral("wl-copy"),
                {QStringLiteral("--foreground"), QStringLiteral("--type"), QStringLiteral("text/plain;charset=utf-8")});
        }
        // The owner has to hold the clipboard before it is frozen, since a stopped process could
        // no longer claim it.
        QVERIFY(QTest::qWaitFor([&] { return board.changeCount() > before; }, 10000));
        if (frozen)
            QCOMPARE(kill(pid_t(process.processId()), SIGSTOP), 0);

        const PasteboardTextRead read = board.boundedString(qsizetype(16) * 1024 * 1024, 1000);
        QVERIFY2(read.failure.startsWith(failure), qPrintable(read.failure));
        // Needed beside the check above, because every text starts with an empty one: a row that
        // expects success would otherwise accept any failure.
        QCOMPARE(read.failure.isEmpty(), failure.isEmpty());
        if (failure.isEmpty())
            QCOMPARE(read.text, std::optional(QString::fromUtf8(offered.text)));
        else
            QVERIFY(!read.text);
        if (frozen)
            kill(pid_t(process.processId()), SIGCONT);
        // A foreground owner keeps running while it holds the clipboard, so it is ended here and
        // not waited for alone.
        process.kill();
        process.waitForFinished();
    }

    void promisedTextIsMadeWhenRead()
    {
        PasteboardDataControl board;
        auto provider = std::make_shared<CountingProvider>();
        board.promiseString(provider, true);
        // Making the promise must not ask for the text. The paste below is what does, and it does
        // so exactly once.
        QCOMPARE(provider->calls, 0);
        QCOMPARE(wlPaste(), QStringLiteral("promised text"));
        QCOMPARE(provider->calls, 1);
        // Clipboard managers are told to keep no history of a secret.
        QCOMPARE(
            wlPaste({QStringLiteral("--type"), QStringLiteral("x-kde-passwordManagerHint")}), QStringLiteral("secret"));
    }

    void formatsRoundTripAndClear()
    {
        PasteboardDataControl board;
        // The second value begins with a zero byte, so its length of 8 is given by hand: two
        // control bytes, a space and "bytes". Taken as a plain C string it would be empty.
        const QMap<QString, QByteArray> formats {{QStringLiteral("text/plain"), "plain"},
            {QStringLiteral("application/x-mirvane-test"), QByteArray("\x00\x01 bytes", 8)}};
        board.setContents(formats);
        QCOMPARE(board.contents(), formats);
        QCOMPARE(board.string(), QStringLiteral("plain"));
        board.clearContents();
        QVERIFY(!board.string());
        QVERIFY(board.contents().isEmpty());
    }

    void primarySelectionIsItsOwn()
    {
        PasteboardDataControl clipboard;
        PasteboardDataControl primary(PasteboardDataControl::Selection::primary);
        QVERIFY2(primary.isAvailable(), qPrintable(primary.failure()));
        // Both are written before either is read, so a store shared by the two selections would
        // show the later text in both.
        clipboard.setString(QStringLiteral("clipboard"), false);
        primary.setString(QStringLiteral("selected"), false);
        QCOMPARE(wlPaste({QStringLiteral("--primary")}), QStringLiteral("selected"));
        QCOMPARE(wlPaste(), QStringLiteral("clipboard"));
        QCOMPARE(primary.string(), QStringLiteral("selected"));
    }

    // A compositor that goes away is reported once, with why.
    void aLostConnectionIsReported()
    {
        // Declared before the board, so the board is destroyed first and the relay's socket path
        // outlasts it.
        CompositorRelay relay;
        PasteboardDataControl board(PasteboardDataControl::Selection::clipboard, relay.path());
        QVERIFY2(board.isAvailable(), qPrintable(board.failure()));
        QStringList lost;
        board.setLostHandler([&lost](const QString& why) { lost.append(why); });
        relay.hangUp();
        // Turns the event loop until the report arrives. The whole list is compared, so a second
        // report would not match.
        QTRY_COMPARE(lost, QStringList {QStringLiteral("the connection to the compositor was lost")});
        QVERIFY(!board.isAvailable());
        // A write after the loss must be harmless and must not bring a second report.
        board.setString(QStringLiteral("after the loss"), false);
        QCOMPARE(lost.size(), 1);
    }

    void noCompositorIsUnavailable()
    {
        // A failed connection does not throw: the board exists, gives a reason, reads as empty and
        // drops what is written to it.
        PasteboardDataControl board(PasteboardDataControl::Selection::clipboard, QStringLiteral("no-such-display"));
        QVERIFY(!board.isAvailable());
        QVERIFY(!board.failure().isEmpty());
        QVERIFY(!board.string());
        board.setString(QStringLiteral("lost"), false);
        QVERIFY(board.contents().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPasteboardDataControl)
#include "TestPasteboardDataControl.moc"
