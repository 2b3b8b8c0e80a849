// A clipboard owner that sends its text slowly: 64 bytes every 50 ms, 4 KB in all, to each
// reader. `TrickleClipboardOwner x11` owns the X11 CLIPBOARD (sending in incremental chunks);
// `TrickleClipboardOwner wayland` owns the Wayland clipboard through data-control. It prints
// "owned" once it holds the clipboard, and serves until it is killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace {

// At 64 bytes per 50 ms the 4096 bytes take 64 steps, so a full read lasts at least 3.2 seconds.
// The total must stay a multiple of the chunk, because send() writes whole chunks and does not
// trim the last one.
constexpr std::size_t kChunk = 64;
constexpr std::size_t kTotal = 4096;
constexpr auto kPause = std::chrono::milliseconds(50);

const std::string& text()
{
    // Built once on first use and never changed after, so the detached threads of send() can read
    // it without a lock.
    static const std::string bytes(kTotal, 'x');
    return bytes;
}

void announce()
{
    std::puts("owned");
    // Stdout is fully buffered when it is a pipe, and the process keeps running after this, so
    // without the flush a waiting parent would not see the word.
    std::fflush(stdout);
}

int serveX11()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incremental = XInternAtom(display, "INCR", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    // XSetSelectionOwner has no reply, so the owner is read back. The round trip also means the
    // server has handled the claim before it is announced.
    if (XGetSelectionOwner(display, clipboard) != window)
        return 1;
    announce();
    // One reader at a time: the one being served, and how far.
    Window requestor = None;
    Atom property = None;
    std::size_t sent = 0;
    bool finished = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply {};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = None;
            // A request for another target, or one that comes while a transfer runs, keeps
            // property None in its reply, which tells the requestor that it was refused.
            if (request.target == utf8 && requestor == None) {
                requestor = request.requestor;
                property = request.property;
                sent = 0;
                finished = false;
                // The reader's deletions drive the transfer, so they are selected before the
                // property exists; a missed one would stall it.
                XSelectInput(display, requestor, PropertyChangeMask);
                // Xlib reads format 32 data as an array of long, even where long has 64 bits, so a
                // narrower type would not do.
                const long size = long(kTotal);
                XChangeProperty(display, requestor, property, incremental, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&size), 1);
                reply.property = property;
            }
            XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
            XFlush(display);
        } else if (event.type == PropertyNotify && event.xproperty.window == requestor
            && event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
            // The owner's own writes raise PropertyNotify too, but with another state, so they do
            // not get here. The deletion after the empty chunk ends the transfer and lets the next
            // reader in.
            if (finished) {
                XSelectInput(display, requestor, NoEventMask);
                requestor = None;
                continue;
            }
            std::this_thread::sleep_for(kPause);
            // The length is 64 while sent goes from 0 to 4032, then 0 at 4096. That empty property
            // is the end mark of an INCR transfer.
            const std::size_t length = std::min(kChunk, kTotal - sent);
            XChangeProperty(display, requestor, property, utf8, 8, PropModeReplace,
                reinterpret_cast<const unsigned char*>(text().data() + sent), int(length));
            sent += length;
            finished = length == 0;
            XFlush(display);
        }
    }
}

struct Wayland
{
    zwlr_data_control_manager_v1* manager = nullptr;
    wl_seat* seat = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* w = static_cast<Wayland*>(data);
    if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        w->manager = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !w->seat)
        w->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

// Libwayland aborts on an event whose listener entry is null, so this empty handler has to exist.
void globalRemoved(void*, wl_registry*, uint32_t)
{
}

// Each request gets its own thread, which keeps the dispatch loop free and lets several readers be
// served at once. The thread owns fd, and closing it is what gives the reader end of file.
void send(void*, zwlr_data_control_source_v1*, const char*, int32_t fd)
{
    std::thread([fd] {
        for (std::size_t sent = 0; sent < kTotal; sent += kChunk) {
            std::this_thread::sleep_for(kPause);
            if (write(fd, text().data() + sent, kChunk) <= 0)
                break;
        }
        close(fd);
    }).detach();
}

void cancelled(void*, zwlr_data_control_source_v1*)
{
    // Another client has taken the selection. _Exit runs no static destructors, so threads still
    // sending cannot see the text destroyed under them.
    std::_Exit(0);
}

int serveWayland()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    Wayland w;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener registryListener = {&global, &globalRemoved};
    wl_registry_add_listener(registry, &registryListener, &w);
    wl_display_roundtrip(display);
    if (!w.manager || !w.seat)
        return 1;
    zwlr_data_control_device_v1* device = zwlr_data_control_manager_v1_get_data_device(w.manager, w.seat);
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(w.manager);
    static const zwlr_data_control_source_v1_listener sourceListener = {&send, &cancelled};
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, nullptr);
    // The type has to be offered before set_selection; the protocol treats a later offer as an
    // error.
    zwlr_data_control_source_v1_offer(source, "text/plain;charset=utf-8");
    zwlr_data_control_device_v1_set_selection(device, source);
    // Once this returns, the compositor has processed set_selection, so "owned" is not printed too
    // early.
    wl_display_roundtrip(display);
    announce();
    while (wl_display_dispatch(display) >= 0) { }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A reader that closes early must not end the owner.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "x11") == 0)
        return serveX11();
    if (argc > 1 && std::strcmp(argv[1], "wayland") == 0)
        return serveWayland();
    std::fprintf(stderr, "usage: TrickleClipboardOwner x11|wayland\n");
    return 2;
}
