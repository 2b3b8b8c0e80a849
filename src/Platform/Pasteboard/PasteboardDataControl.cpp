/*
 * Reads and owns the Wayland clipboard or primary selection through the data-control protocol. The
 * nested Connection holds the state: compositor events fill the offers and move the current one,
 * read() pulls one format of it through a pipe, and own() installs a source whose bytes
 * sendRequested() hands out later. Callbacks run on the thread that dispatches events, from the
 * socket notifier or inside a waiting call, so the state has no lock; only the pipe writes have
 * threads of their own. A blocking read can therefore see the selection, the change count and the
 * source change while it waits.
 */
#include "Platform/Pasteboard/PasteboardDataControl.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Pasteboard/PasswordManagerHint.h"
#include "Platform/WaylandProtocols/WaylandConnection.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <limits>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

namespace {

// The text formats offered and asked for, best first; X11 clients under XWayland ask for the
// last three.
const QStringList textTypes = {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain"),
    QStringLiteral("UTF8_STRING"), QStringLiteral("STRING"), QStringLiteral("TEXT")};
// A reader that sends nothing for this long has given up (a hung owner).
constexpr int readStallMs = 1000;

// Writes `bytes` to a reader's pipe on a thread of its own, so that a slow reader (or this
// process reading its own selection) never blocks the main thread.
void writeDetached(int fd, QByteArray bytes)
{
    // The thread owns fd and closes it when done; the reader takes that close as the end of the
    // data. It has its own handle on the bytes, so it may outlive the source they came from.
    std::thread([fd, bytes = std::move(bytes)] {
        // A reader that closes early must not end the process.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        // Blocked in this thread alone, the signal leaves write() to fail with EPIPE, which ends
        // the loop below.
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        close(fd);
    }).detach();
}

} // namespace

// One connection to the compositor, serving either the clipboard or the primary selection. The
// static functions are its protocol callbacks and receive it as their data pointer, so its address
// must stay the same while the proxies live.
struct PasteboardDataControl::Connection
{
    // What this process offers. A format is answered from the map, except that a provider, when
    // there is one, answers the text formats.
    struct Source
    {
        zwlr_data_control_source_v1* proxy = nullptr;
        QMap<QString, QByteArray> formats;
        std::shared_ptr<PasteboardTextProvider> provider;
    };

    bool primary = false;
    // Declared before manager and failure, because their initialisers read it.
    WaylandConnection wayland;
    zwlr_data_control_manager_v1* manager = static_cast<zwlr_data_control_manager_v1*>(wayland.global());
    zwlr_data_control_device_v1* device = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    QString failure = wayland.failure();
    qint64 changeCount = 0;
    // Offers announced by the compositor, with their formats, until they are replaced.
    QMap<zwlr_data_control_offer_v1*, QStringList> offers;
    // Null for an empty selection, else a key of offers.
    zwlr_data_control_offer_v1* current = nullptr;
    // The selection this process owns; absent once another client replaced it.
    std::unique_ptr<Source> source;
    std::function<void(const QString&)> lost;
    bool lostReported = false;

    Connection(Selection selection, const QString& displayName)
        : primary(selection == Selection::primary)
        , wayland(displayName, zwlr_data_control_manager_v1_interface, 2,
              QStringLiteral("the compositor offers no data-control (zwlr_data_control_manager_v1)"))
    {
    }

    ~Connection()
    {
        // The notifier goes first so that it starts no more event handling during the teardown.
        // The proxies are destroyed in this body because the connection member they depend on is
        // destroyed after it.
        notifier.reset();
        if (source)
            zwlr_data_control_source_v1_destroy(source->proxy);
        for (auto offer = offers.keyBegin(); offer != offers.keyEnd(); ++offer)
            zwlr_data_control_offer_v1_destroy(*offer);
        if (device)
            zwlr_data_control_device_v1_destroy(device);
        if (manager)
            zwlr_data_control_manager_v1_destroy(manager);
    }

    bool alive() const { return device && wayland.alive(); }

    QString failureText() const
    {
        if (!failure.isEmpty() || alive())
            return failure;
        return QStringLiteral("the connection to the compositor was lost");
    }

    void reportIfLost()
    {
        // exchange() is evaluated only once the connection is down, so the first caller to notice
        // the loss reports it and later ones return here.
        if (alive() || std::exchange(lostReported, true))
            return;
        if (lost)
            lost(failureText());
    }

    enum class Served { timedOut, compositor, extraReadable };

    // Reads and handles what the compositor sent, waiting at most `timeoutMs` for it (0: only
    // what is there); `extra` is polled alongside.
    Served serve(int timeoutMs, int extra = -1)
    {
        // prepare_read refuses while events are queued, so these are dispatched first. Once it
        // succeeds it must be paired with either read_events or cancel_read, as below.
        while (wl_display_prepare_read(wayland.display()) != 0)
            wl_display_dispatch_pending(wayland.display());
        // Sends buffered requests before the wait; otherwise the owner might not yet have been
        // asked for the data that poll() waits for.
        wl_display_flush(wayland.display());
        pollfd fds[2] = {{wl_display_get_fd(wayland.display()), POLLIN, 0}, {extra, POLLIN, 0}};
        const int ready = poll(fds, extra >= 0 ? 2 : 1, timeoutMs);
        if (ready > 0 && (fds[0].revents & POLLIN))
            wl_display_read_events(wayland.display());
        else
            wl_display_cancel_read(wayland.display());
        wl_display_dispatch_pending(wayland.display());
        if (ready <= 0)
            return Served::timedOut;
        // A hang-up counts as readable: an owner that closes with no byte left must still lead to
        // the read() that finds the end.
        return extra >= 0 && (fds[1].revents & (POLLIN | POLLHUP)) ? Served::extraReadable : Served::compositor;
    }

    void forget(zwlr_data_control_offer_v1* offer)
    {
        if (offer && offers.remove(offer))
            zwlr_data_control_offer_v1_destroy(offer);
    }

    // An empty selection arrives as a null offer and counts as a change too. The offer it replaces
    // is destroyed, unless the same one is announced again.
    void selectionChanged(zwlr_data_control_offer_v1* offer)
    {
        if (offer != current)
            forget(current);
        current = offer;
        ++changeCount;
    }

    // Both members are empty when the selection lacks the format. When a transfer is given up only
    // failure is set, and the bytes that came so far are dropped.
    struct Read
    {
        std::optional<QByteArray> bytes;
        QString failure;
    };

    // The bytes of one format of the current selection; none when it has none. The owner gets
    // readStallMs between chunks, `deadline` in all, and at most `maxBytes`.
    Read read(const QString& mimeType, qsizetype maxBytes = std::numeric_limits<qsizetype>::max(),
        QDeadlineTimer deadline = QDeadlineTimer::Forever)
    {
        if (!alive() || !current || !offers.value(current).contains(mimeType))
            return {};
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return {};
        zwlr_data_control_offer_v1_receive(current, mimeType.toUtf8().constData(), fds[1]);
        // libwayland has duplicated the descriptor for sending. Keeping this write end open would
        // stop the pipe from ever reporting its end.
        close(fds[1]);
        Read result;
        QByteArray bytes;
        for (;;) {
            // This process may own the selection itself: its answer is served while waiting.
            Served served = Served::compositor;
            // Compositor events start the wait for a chunk anew, while the overall deadline keeps
            // running.
            while (served == Served::compositor && alive() && !deadline.hasExpired()) {
                // With 3000 ms left one wait lasts at most 1000 ms, with 200 ms left at most 200.
                const qint64 left = deadline.isForever() ? readStallMs : deadline.remainingTime();
                served = serve(int(std::min<qint64>(readStallMs, left)), fds[0]);
            }
            if (served != Served::extraReadable) {
                result.failure = deadline.hasExpired()
                    ? QStringLiteral("the clipboard's owner did not send its %1 in time").arg(mimeType)
                    : QStringLiteral("the clipboard's owner sent no %1 within %2 ms").arg(mimeType).arg(readStallMs);
                break;
            }
            char chunk[65536];
            const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                result.bytes = std::move(bytes);
                break;
            }
            // Checked before the append, so the buffer does not grow past the limit; exactly
            // maxBytes is still accepted.
            if (bytes.size() + n > maxBytes) {
                result.failure = QStringLiteral("the clipboard holds more than %1 MB").arg(maxBytes / (1024 * 1024));
                break;
            }
            bytes.append(chunk, n);
        }
        close(fds[0]);
        return result;
    }

    // The best text format of the current selection, if it has one.
    std::optional<QString> textType() const
    {
        // The order of textTypes decides, not the order in which the owner listed its formats.
        for (const QString& type : textTypes) {
            if (offers.value(current).contains(type))
                return type;
        }
        return std::nullopt;
    }

    std::optional<QString> text()
    {
        const std::optional<QString> type = textType();
        if (!type)
            return std::nullopt;
        const Read read = this->read(*type);
        if (!read.failure.isEmpty())
            mlog(QStringLiteral("📋 ") + read.failure);
        return read.bytes ? std::optional(QString::fromUtf8(*read.bytes)) : std::nullopt;
    }

    // Makes `next` the selection (none: empties it) and waits until the compositor has
    // announced the change to this client too.
    qint64 own(std::unique_ptr<Source> next)
    {
        if (!alive())
            return changeCount;
        zwlr_data_control_source_v1* proxy = nullptr;
        if (next) {
            proxy = zwlr_data_control_manager_v1_create_data_source(manager);
            static const zwlr_data_control_source_v1_listener listener
                = {&Connection::sendRequested, &Connection::cancelled};
            zwlr_data_control_source_v1_add_listener(proxy, &listener, this);
            next->proxy = proxy;
            // A provider's text formats are offered although the map holds no bytes for them; the
            // map then adds extras such as the secret hint.
            const QStringList types = next->provider ? textTypes + next->formats.keys() : next->formats.keys();
            for (const QString& type : types)
                zwlr_data_control_source_v1_offer(proxy, type.toUtf8().constData());
        }
        // Once destroyed here, the old source gets no cancelled event; that callback serves
        // sources that are still held when the compositor drops them.
        if (source)
            zwlr_data_control_source_v1_destroy(source->proxy);
        source = std::move(next);
        if (primary)
            zwlr_data_control_device_v1_set_primary_selection(device, proxy);
        else
            zwlr_data_control_device_v1_set_selection(device, proxy);
        // The round trip runs the selection callbacks, so current and changeCount reflect this
        // write before the return. cancelled() may run in it too and drop the source, hence the
        // comparison below.
        wl_display_roundtrip(wayland.display());
        if (proxy && (!source || source->proxy != proxy || !current))
            mlog(QStringLiteral("⚠️ the compositor did not take Mirvane's %1 text")
                     .arg(primary ? QStringLiteral("primary selection") : QStringLiteral("clipboard")));
        return changeCount;
    }

    // Runs when a client, this one included, asks for a format. It owns fd: it closes it at once
    // for a source no longer held, else passes it to the writer thread. A format that is not held
    // gets an empty answer.
    static void sendRequested(void* data, zwlr_data_control_source_v1* proxy, const char* mimeType, int32_t fd)
    {
        auto* c = static_cast<Connection*>(data);
        if (!c->source || c->source->proxy != proxy) {
            close(fd);
            return;
        }
        const QString type = QString::fromUtf8(mimeType);
        Source& s = *c->source;
        QByteArray bytes = s.formats.value(type);
        if (s.provider && textTypes.contains(type))
            bytes = s.provider->provideText().toUtf8();
        writeDetached(fd, std::move(bytes));
    }

    // The compositor no longer uses this source. Resetting the held one also releases its
    // reference to the provider; the proxy is destroyed in either case.
    static void cancelled(void* data, zwlr_data_control_source_v1* proxy)
    {
        auto* c = static_cast<Connection*>(data);
        if (c->source && c->source->proxy == proxy)
            c->source.reset();
        zwlr_data_control_source_v1_destroy(proxy);
    }

    static void offered(void* data, zwlr_data_control_offer_v1* offer, const char* mimeType)
    {
        auto* c = static_cast<Connection*>(data);
        if (c->offers.contains(offer))
            c->offers[offer].append(QString::fromUtf8(mimeType));
    }

    // An offer is announced before its formats and before the selection event that uses it; the
    // entry made here is what offered() later adds to.
    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* c = static_cast<Connection*>(data);
        static const zwlr_data_control_offer_v1_listener listener = {&Connection::offered};
        c->offers.insert(offer, {});
        zwlr_data_control_offer_v1_add_listener(offer, &listener, c);
    }

    // The device reports both selections, whichever one this connection serves. An offer of the
    // other one is destroyed at once, so that offers does not pile up.
    static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* c = static_cast<Connection*>(data);
        if (c->primary)
            c->forget(offer);
        else
            c->selectionChanged(offer);
    }

    static void primarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer)
    {
        auto* c = static_cast<Connection*>(data);
        if (c->primary)
            c->selectionChanged(offer);
        else
            c->forget(offer);
    }

    // Clearing device makes alive() false, which stops further requests. The failure text is set
    // before the report because the lost handler is given it.
    static void finished(void* data, zwlr_data_control_device_v1*)
    {
        auto* c = static_cast<Connection*>(data);
        c->failure = QStringLiteral("the compositor ended the data-control device");
        zwlr_data_control_device_v1_destroy(c->device);
        c->device = nullptr;
        c->reportIfLost();
    }
};

// An early return leaves the object without a device: reads then give nothing, and writes return
// the unchanged count.
PasteboardDataControl::PasteboardDataControl(Selection selection, const QString& displayName)
    : m_connection(std::make_unique<Connection>(selection, displayName))
{
    Connection& c = *m_connection;
    if (!c.failure.isEmpty())
        return;
    if (c.primary && zwlr_data_control_manager_v1_get_version(c.manager) < 2) {
        c.failure = QStringLiteral("the compositor's data-control has no primary selection");
        return;
    }
    c.device = zwlr_data_control_manager_v1_get_data_device(c.manager, c.wayland.seat());
    static const zwlr_data_control_device_v1_listener deviceListener
        = {&Connection::dataOffer, &Connection::selection, &Connection::finished, &Connection::primarySelection};
    // The listener must be in place before the round trip, which delivers the first offers.
    zwlr_data_control_device_v1_add_listener(c.device, &deviceListener, &c);
    // The first selection event tells what is on the clipboard now.
    wl_display_roundtrip(c.wayland.display());
    c.notifier = std::make_unique<QSocketNotifier>(wl_display_get_fd(c.wayland.display()), QSocketNotifier::Read);
    // The notifier is also the context object, so destroying it ends this connection and the
    // captured reference is not used afterwards.
    QObject::connect(c.notifier.get(), &QSocketNotifier::activated, c.notifier.get(), [&c] {
        c.serve(0);
        // A connection that failed stays readable (hung up) and would be served forever.
        if (wl_display_get_error(c.wayland.display()) != 0)
            c.notifier->setEnabled(false);
        c.reportIfLost();
    });
}

PasteboardDataControl::~PasteboardDataControl() = default;

bool PasteboardDataControl::isAvailable() const
{
    return m_connection->failure.isEmpty() && m_connection->alive();
}

QString PasteboardDataControl::failure() const
{
    return m_connection->failureText();
}

void PasteboardDataControl::setLostHandler(std::function<void(const QString& why)> handler)
{
    m_connection->lost = std::move(handler);
}

qint64 PasteboardDataControl::changeCount() const
{
    // Takes in waiting events first, so a change is counted even before the event loop has run.
    if (m_connection->alive())
        m_connection->serve(0);
    return m_connection->changeCount;
}

std::optional<QString> PasteboardDataControl::string()
{
    return m_connection->text();
}

PasteboardTextRead PasteboardDataControl::boundedString(qsizetype maxBytes, int milliseconds)
{
    Connection& c = *m_connection;
    const std::optional<QString> type = c.textType();
    if (!type)
        return {};
    const Connection::Read read = c.read(*type, maxBytes, QDeadlineTimer(milliseconds));
    return {read.bytes ? std::optional(QString::fromUtf8(*read.bytes)) : std::nullopt, read.failure};
}

qint64 PasteboardDataControl::setString(const QString& text, bool secret)
{
    auto source = std::make_unique<Connection::Source>();
    // One copy of the bytes, shared by every format.
    const QByteArray bytes = text.toUtf8();
    for (const QString& type : textTypes)
        source->formats.insert(type, bytes);
    if (secret)
        source->formats.insert(PasswordManagerHint::mimeType(), PasswordManagerHint::secret());
    const qint64 count = m_connection->own(std::move(source));
    // Reads the text back through the compositor, with sendRequested() answering from inside that
    // read. The check is skipped when the source has already been dropped.
    if (m_connection->source && m_connection->text() != text)
        mlog(QStringLiteral("⚠️ the clipboard does not give back the text Mirvane set"));
    return count;
}

qint64 PasteboardDataControl::promiseString(std::shared_ptr<PasteboardTextProvider> provider, bool secret)
{
    auto source = std::make_unique<Connection::Source>();
    // The source holds the provider until the selection is replaced, and asks it anew at each
    // request; no text is cached.
    source->provider = std::move(provider);
    if (secret)
        source->formats.insert(PasswordManagerHint::mimeType(), PasswordManagerHint::secret());
    return m_connection->own(std::move(source));
}

void PasteboardDataControl::clearContents()
{
    m_connection->own(nullptr);
}

QMap<QString, QByteArray> PasteboardDataControl::contents()
{
    QMap<QString, QByteArray> formats;
    Connection& c = *m_connection;
    // The list is a copy, since each read may dispatch a new selection. read() then gives nothing
    // for a format that the new one lacks.
    for (const QString& type : c.offers.value(c.current)) {
        Connection::Read read = c.read(type);
        if (!read.failure.isEmpty())
            mlog(QStringLiteral("📋 ") + read.failure);
        if (read.bytes && !read.bytes->isEmpty())
            formats.insert(type, std::move(*read.bytes));
    }
    return formats;
}

qint64 PasteboardDataControl::setContents(const QMap<QString, QByteArray>& formats)
{
    if (formats.isEmpty())
        return m_connection->own(nullptr);
    auto source = std::make_unique<Connection::Source>();
    source->formats = formats;
    return m_connection->own(std::move(source));
}
