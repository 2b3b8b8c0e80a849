/*
 * Checks how sway's window tree is read, first by parsing a fixed JSON tree directly, then through
 * a Unix socket served by a small fake. The fake answers exactly one connection from a background
 * thread: a test prepares the reply, lets the code under test connect and ask, and then joins the
 * thread to learn which request arrived. Malformed replies and an absent socket must both lead to
 * no answer instead of wrong windows.
 */
#include "Platform/Windows/SwayIpc.h"
#include "Platform/Windows/WorkspaceSway.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One focused XWayland terminal floating beside a native editor, as sway 1.7 nests them.
const QByteArray tree = R"({"type":"root","nodes":[{"type":"output","name":"HEADLESS-1","nodes":[
  {"type":"workspace","name":"1","nodes":[
    {"type":"con","app_id":"org.example.Field","pid":4242,"focused":false,"shell":"xdg_shell","nodes":[]}],
   "floating_nodes":[
    {"type":"floating_con","app_id":null,"pid":4343,"focused":true,"shell":"xwayland",
     "window_properties":{"class":"XTerm","instance":"xterm"},"nodes":[]}]}]}]})";

// A sway IPC socket that answers one request with `reply` (its header made from `type` and
// `length` unless `raw`), then closes.
class FakeSwaySocket
{
public:
    // The socket already listens when the constructor returns, so a client may connect before the
    // thread reaches accept() and simply waits in the queue. The path must not exist yet, or
    // bind() fails.
    explicit FakeSwaySocket(const QString& path)
        : m_path(path)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds; the zeroed struct then supplies the
        // terminating NUL.
        std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
    }
    ~FakeSwaySocket()
    {
        // The thread uses this object and its listener, so it must have ended before either goes
        // away.
        if (m_thread.joinable())
            m_thread.join();
        close(m_listener);
    }

    // Prepares one reply and starts the thread that sends it; call it once per object. The given
    // length goes into the header in place of the real payload size, which lets a test announce
    // more bytes than follow.
    void answer(quint32 type, const QByteArray& payload, std::optional<quint32> length = std::nullopt,
        const QByteArray& magic = "i3-ipc")
    {
        QByteArray reply = magic;
        const quint32 size = length.value_or(quint32(payload.size()));
        // Length and type are written in the machine's own byte order, as the i3 protocol has
        // them.
        reply.append(reinterpret_cast<const char*>(&size), 4);
        reply.append(reinterpret_cast<const char*>(&type), 4);
        reply.append(payload);
        m_thread = std::thread([this, reply] {
            const int peer = accept(m_listener, nullptr, nullptr);
            // A request header is 6 bytes of magic, 4 of length and 4 of type, 14 in all, which
            // puts the type at offset 10.
            char header[14];
            qsizetype got = 0;
            // A stream socket may hand over the header in pieces, so reading goes on until all 14
            // bytes are there or the peer stops.
            while (got < qsizetype(sizeof header)) {
                const ssize_t n = read(peer, header + got, sizeof header - size_t(got));
                if (n <= 0)
                    break;
                got += n;
            }
            std::memcpy(&m_requestType, header + 10, 4);
            if (write(peer, reply.constData(), size_t(reply.size())) < 0)
                m_requestType = 0;
            // Closing right after the reply is what ends a read that waits for more bytes than
            // were sent.
            close(peer);
        });
    }
    // Joining first makes the thread's write to the field visible here. It blocks until a client
    // has been served, and works only once after answer(), as a joined thread cannot be joined
    // again.
    quint32 requestType()
    {
        m_thread.join();
        return m_requestType;
    }

private:
    QString m_path;
    int m_listener = -1;
    std::thread m_thread;
    quint32 m_requestType = 0;
};

} // namespace

class TestWorkspaceSway : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString socketPath() const { return m_dir.filePath(QStringLiteral("sway.sock")); }

private Q_SLOTS:
    // Closing a Unix socket leaves its file behind. Removing it lets the next fake bind to the
    // same path, and gives the test without sway a path where nothing listens.
    void init() { QFile::remove(socketPath()); }

    void readsTheWindowsOfTheTree()
    {
        const QList<SwayIpc::Window> windows = SwayIpc::windowsOfTree(tree);
        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows[0].facts.gtkApplicationId, QStringLiteral("org.example.Field"));
        // A native window's app id stands in for the class it lacks.
        QCOMPARE(windows[0].facts.wmClassName, QStringLiteral("org.example.Field"));
        QCOMPARE(windows[0].facts.pid.value_or(0), 4242);
        QVERIFY(!windows[0].focused);
        // The XWayland window has a null app_id, so its class and instance come from
        // window_properties. It also sits under floating_nodes, which shows that both kinds of
        // children are walked.
        QCOMPARE(windows[1].facts.wmClassName, QStringLiteral("XTerm"));
        QCOMPARE(windows[1].facts.wmClassInstance, QStringLiteral("xterm"));
        QVERIFY(windows[1].focused);
        QVERIFY(SwayIpc::windowsOfTree("not json").isEmpty());
    }

    // The focused window's program, matched against the installed entries by its app id.
    void frontmostApplicationFromTheTree()
    {
        const QString applications = m_dir.filePath(QStringLiteral("applications"));
        QDir().mkpath(applications);
        QFile entry(applications + QStringLiteral("/org.example.Field.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Example Field\nExec=field\n");
        entry.close();
        // Swaps the focus between the two windows. The detour over "maybe" is needed: turning
        // false into true directly would leave two focused windows, and the next replacement would
        // then make both false.
        const QByteArray focusedField = QByteArray(tree)
                                            .replace("\"focused\":false", "\"focused\":maybe")
                                            .replace("\"focused\":true", "\"focused\":false")
                                            .replace("\"focused\":maybe", "\"focused\":true");
        FakeSwaySocket sway(socketPath());
        sway.answer(SwayIpc::getTree, focusedField);
        WorkspaceSway workspace(socketPath(), {applications});
        const std::optional<ApplicationInfo> front = workspace.frontmostApplication();
        QCOMPARE(sway.requestType(), SwayIpc::getTree);
        QVERIFY(front);
        QCOMPARE(front->desktopId.value_or(QString()), QStringLiteral("org.example.Field"));
        QCOMPARE(front->name.value_or(QString()), QStringLiteral("Example Field"));
        QCOMPARE(front->pid.value_or(0), 4242);
    }

    void badRepliesAreNoAnswer_data()
    {
        QTest::addColumn<QByteArray>("magic");
        QTest::addColumn<quint32>("type");
        // Signed and 64 bits wide, so that -1 can mean "use the real length" while 0xFFFFFFF0
        // still fits.
        QTest::addColumn<qint64>("length");
        QTest::newRow("wrong magic") << QByteArray("i4-ipc") << SwayIpc::getTree << qint64(-1);
        QTest::newRow("reply to another request") << QByteArray("i3-ipc") << quint32(1) << qint64(-1);
        // The header promises 10 bytes more than the tree has, and the connection closes before
        // they come.
        QTest::newRow("cut short") << QByteArray("i3-ipc") << SwayIpc::getTree << qint64(tree.size() + 10);
        QTest::newRow("absurd length") << QByteArray("i3-ipc") << SwayIpc::getTree << qint64(0xFFFFFFF0);
    }

    void badRepliesAreNoAnswer()
    {
        QFETCH(QByteArray, magic);
        QFETCH(quint32, type);
        QFETCH(qint64, length);
        FakeSwaySocket sway(socketPath());
        sway.answer(type, tree, length < 0 ? std::nullopt : std::optional(quint32(length)), magic);
        // The payload is a valid tree in each row, so only the header can be the reason for
        // refusing it.
        QVERIFY(!SwayIpc(socketPath()).windows());
        sway.requestType();
    }

    void noSwayIsNoAnswer()
    {
        WorkspaceSway workspace(socketPath(), {});
        QVERIFY(!workspace.isAvailable());
        QVERIFY(!workspace.frontmostApplication());
        QVERIFY(workspace.runningApplications().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceSway)
#include "TestWorkspaceSway.moc"
