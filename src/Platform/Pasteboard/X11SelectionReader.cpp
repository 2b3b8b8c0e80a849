/*
 * Fetches a selection's text straight over Xlib within a time and size limit. readText opens a
 * connection, then asks the owner for one text form after another until a read yields text or a
 * failure. Each read sends a conversion request, waits for the owner's notice and takes the answer
 * from a property of a private window, either whole or in chunks. A result with neither text nor
 * failure means that this form was not to be had, and the next is tried.
 */
#include "Platform/Pasteboard/X11SelectionReader.h"

#include <QDeadlineTimer>

#include <cstring>
#include <functional>
#include <memory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

// One request to the owner on a window of our own, answered through the window's property.
class Transfer
{
public:
    Transfer(Display* display, Atom selection, qsizetype maxBytes, int milliseconds)
        : m_display(display)
        , m_selection(selection)
        , m_maxBytes(maxBytes)
        , m_deadline(milliseconds)
        , m_window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0))
        , m_property(XInternAtom(display, "MIRVANE_SELECTION", False))
        , m_incremental(XInternAtom(display, "INCR", False))
    {
        // Without this mask the server would not report new property values, and a chunked
        // transfer would wait until the deadline.
        XSelectInput(display, m_window, PropertyChangeMask);
    }
    ~Transfer() { XDestroyWindow(m_display, m_window); }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // The selection converted to `target`: absent bytes and no failure when the owner has no
    // such form.
    PasteboardTextRead read(Atom target, bool latin1)
    {
        XConvertSelection(m_display, m_selection, target, m_property, m_window, CurrentTime);
        XEvent event;
        // Events that do not match are dropped. That includes the notice of the property being
        // written before this answer, which the chunk loop below would otherwise take for a first
        // chunk.
        const bool answered = waitFor(event, [this](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == m_window
                && e.xselection.selection == m_selection;
        });
        if (!answered)
            return late();
        if (event.xselection.property == None)
            return {};

        std::optional<QByteArray> bytes;
        Atom type = None;
        qsizetype size = 0;
        if (!propertyInfo(type, size))
            return {};
        if (type == m_incremental) {
            // The value is a lower bound of the size; deleting it asks for the first chunk.
            const std::optional<QByteArray> bound = takeProperty(size);
            long atLeast = 0;
            // Xlib hands out 32-bit items as longs, so the bound is copied as a long, not as four
            // bytes.
            if (bound && bound->size() >= qsizetype(sizeof atLeast))
                std::memcpy(&atLeast, bound->constData(), sizeof atLeast);
            if (atLeast > m_maxBytes)
                return tooLarge();
            QByteArray whole;
            for (;;) {
                const bool chunked = waitFor(event, [this](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == m_window && e.xproperty.atom == m_property
                        && e.xproperty.state == PropertyNewValue;
                });
                if (!chunked)
                    return late();
                if (!propertyInfo(type, size))
                    return {};
                // Checked before the chunk is fetched. With a limit of 100 bytes, 60 held and 50
                // announced make 110 and end the read, while 40 announced would just fit.
                if (whole.size() + size > m_maxBytes) {
                    XDeleteProperty(m_display, m_window, m_property);
                    return tooLarge();
                }
                // Deleting the property tells the owner to send the next chunk; a chunk of zero
                // length marks the end.
                const std::optional<QByteArray> chunk = takeProperty(size);
                if (!chunk || chunk->isEmpty())
                    break;
                whole.append(*chunk);
            }
            bytes = std::move(whole);
        } else {
            if (size > m_maxBytes) {
                XDeleteProperty(m_display, m_window, m_property);
                return tooLarge();
            }
            bytes = takeProperty(size);
        }
        if (!bytes)
            return {};
        // Empty bytes still count as text here, so an owner's empty string ends the search in
        // readText.
        return {latin1 ? QString::fromLatin1(*bytes) : QString::fromUtf8(*bytes), {}};
    }

private:
    PasteboardTextRead late() const
    {
        return {std::nullopt, QStringLiteral("the clipboard's owner did not send its text in time")};
    }
    PasteboardTextRead tooLarge() const
    {
        return {std::nullopt, QStringLiteral("the clipboard holds more than %1 MB").arg(m_maxBytes / (1024 * 1024))};
    }

    // Waits until `matches` an event, or the deadline.
    bool waitFor(XEvent& event, const std::function<bool(const XEvent&)>& matches)
    {
        for (;;) {
            // XPending also flushes the requests sent so far. The queue must be drained before
            // poll, because events Xlib has already read no longer make the socket readable.
            while (XPending(m_display) > 0) {
                XNextEvent(m_display, &event);
                if (matches(event))
                    return true;
            }
            if (m_deadline.hasExpired())
                return false;
            pollfd fd {ConnectionNumber(m_display), POLLIN, 0};
            // An early return from poll does no harm: the loop looks at the queue and the deadline
            // again.
            poll(&fd, 1, int(m_deadline.remainingTime()));
        }
    }

    // The type and byte size of the property, as 8-bit data; false for other formats.
    bool propertyInfo(Atom& type, qsizetype& size)
    {
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Asking for zero length transfers no content, and the bytes reported as left over are
        // then the full size. A missing property has format 0 and so gives false.
        const int status = XGetWindowProperty(
            m_display, m_window, m_property, 0, 0, False, AnyPropertyType, &type, &format, &items, &after, &data);
        if (data)
            XFree(data);
        size = qsizetype(after);
        return status == Success && (type == m_incremental || format == 8);
    }

    // Reads the property whole and deletes it.
    std::optional<QByteArray> takeProperty(qsizetype size)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // The length counts 4-byte units and is rounded up: 10 bytes ask for 3 units. The server
        // deletes the property only when nothing is left unread, so rounding down would leave it
        // in place.
        const int status = XGetWindowProperty(m_display, m_window, m_property, 0, long((size + 3) / 4), True,
            AnyPropertyType, &type, &format, &items, &after, &data);
        std::optional<QByteArray> bytes;
        if (status == Success && data)
            bytes = QByteArray(
                reinterpret_cast<const char*>(data), qsizetype(items) * (format == 32 ? sizeof(long) : format / 8));
        if (data)
            XFree(data);
        return bytes;
    }

    Display* m_display;
    Atom m_selection;
    qsizetype m_maxBytes;
    QDeadlineTimer m_deadline;
    Window m_window;
    Atom m_property;
    Atom m_incremental;
};

} // namespace

namespace X11SelectionReader {

std::optional<PasteboardTextRead> readText(const char* selection, qsizetype maxBytes, int milliseconds)
{
    // Declared before the transfer, so the window is destroyed before the connection closes.
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (!display)
        return std::nullopt;
    const Atom selectionAtom = XInternAtom(display.get(), selection, False);
    // No owner is an empty result, not an absent one, so PasteboardQt does not ask again through
    // Qt.
    if (XGetSelectionOwner(display.get(), selectionAtom) == None)
        return PasteboardTextRead {};
    Transfer transfer(display.get(), selectionAtom, maxBytes, milliseconds);
    // Best first; the deadline is shared by all of them.
    for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "STRING"}) {
        // STRING is Latin-1 by X convention; the other two targets are decoded as UTF-8.
        const bool latin1 = qstrcmp(target, "STRING") == 0;
        PasteboardTextRead read = transfer.read(XInternAtom(display.get(), target, False), latin1);
        // A timeout or an oversized text ends the search too, as another form would meet the same
        // limits.
        if (read.text || !read.failure.isEmpty())
            return read;
    }
    return PasteboardTextRead {};
}

} // namespace X11SelectionReader
