/*
 * Asks sway for its window tree over a local socket and flattens the JSON reply into a list of
 * window facts. windows() sends the request through request(), and windowsOfTree() walks the reply
 * with collect(). A request blocks the calling thread while it connects, writes and reads, with a
 * time limit on each wait. The object holds nothing but the socket path, so requests share no
 * connection.
 */
#include "Platform/Windows/SwayIpc.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>

#include <cstring>

namespace {

// Six characters without a closing zero, so its size must be passed wherever it is used. With two
// 4-byte numbers after it the header has 14 bytes.
constexpr char magic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr qsizetype headerSize = sizeof magic + 8;
// sway answers at once; a socket that does not is stuck.
constexpr int timeoutMs = 1000;
// A tree of many windows is a few hundred kilobytes; anything far larger is no reply.
constexpr quint32 maximumReply = 64 * 1024 * 1024;

// Links are resolved as for a desktop entry's executable, since the two are compared as text. If
// the file is gone the link's own text is returned, and if the link cannot be read the result is
// empty.
QString executableOf(qint64 pid)
{
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    const QString canonical = QFileInfo(exe).canonicalFilePath();
    return canonical.isEmpty() ? exe : canonical;
}

// A node is added before its children, which gives the list the order of the tree.
void collect(const QJsonObject& node, QList<SwayIpc::Window>& out)
{
    // Windows are the nodes that belong to a program: a native app_id or an X11 window.
    const QJsonValue appId = node.value(QLatin1String("app_id"));
    const QJsonObject x11 = node.value(QLatin1String("window_properties")).toObject();
    // Workspaces and plain containers have neither and are just walked through.
    if (appId.isString() || !x11.isEmpty()) {
        SwayIpc::Window window;
        window.focused = node.value(QLatin1String("focused")).toBool();
        // For an X11 window app_id is no string, and this stays empty.
        window.facts.gtkApplicationId = appId.toString();
        window.facts.wmClassInstance = x11.value(QLatin1String("instance")).toString();
        window.facts.wmClassName = x11.value(QLatin1String("class")).toString();
        // Native windows have no class; their app id serves where a class is looked for.
        if (window.facts.wmClassName.isEmpty())
            window.facts.wmClassName = window.facts.gtkApplicationId;
        const qint64 pid = node.value(QLatin1String("pid")).toInteger();
        // A missing pid reads as 0 and leaves both the process and its executable unset.
        if (pid > 0) {
            window.facts.pid = pid;
            window.facts.executablePath = executableOf(pid);
        }
        out.append(window);
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        // A missing list reads as an empty array, which ends the recursion.
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
            collect(child.toObject(), out);
    }
}

// The time limit holds for each wait, not for the whole read. On failure the buffer may be partly
// filled; a size of 0 succeeds at once.
bool readExactly(QLocalSocket& socket, char* into, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        // Bytes already received are used first: waiting for new ones would time out if the whole
        // reply had arrived.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs))
            return false;
        const qint64 n = socket.read(into + done, size - done);
        if (n < 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

SwayIpc::SwayIpc(QString socketPath)
    : m_socketPath(std::move(socketPath))
{
}

std::optional<QByteArray> SwayIpc::request(quint32 type, const QByteArray& payload) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return std::nullopt;
    QByteArray message(magic, sizeof magic);
    // The protocol uses the machine's own byte order, so the numbers are copied as they lie in
    // memory. A getTree request without payload is 14 bytes, with length 0 and type 4.
    const quint32 length = quint32(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    message.append(payload);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return std::nullopt;
    char header[headerSize];
    if (!readExactly(socket, header, headerSize) || std::memcmp(header, magic, sizeof magic) != 0)
        return std::nullopt;
    quint32 replyLength = 0;
    quint32 replyType = 0;
    std::memcpy(&replyLength, header + sizeof magic, 4);
    std::memcpy(&replyType, header + sizeof magic + 4, 4);
    // The length is checked before memory is reserved for it, and a reply must carry the type of
    // its request.
    if (replyType != type || replyLength > maximumReply)
        return std::nullopt;
    QByteArray reply(qsizetype(replyLength), Qt::Uninitialized);
    if (!readExactly(socket, reply.data(), reply.size()))
        return std::nullopt;
    return reply;
}

std::optional<QList<SwayIpc::Window>> SwayIpc::windows() const
{
    const std::optional<QByteArray> tree = request(getTree);
    if (!tree)
        return std::nullopt;
    return windowsOfTree(*tree);
}

QList<SwayIpc::Window> SwayIpc::windowsOfTree(const QByteArray& json)
{
    QList<Window> windows;
    // Text that is not valid JSON gives an empty object and so an empty list, whereas windows()
    // reports a failed request as absent.
    collect(QJsonDocument::fromJson(json).object(), windows);
    return windows;
}
