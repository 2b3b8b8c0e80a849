#include "Platform/Events/EventTapThread.h"

#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Events/X11ErrorTrap.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>
#include <set>
#include <thread>
#include <utility>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace {

struct TapRecord
{
    quint64 id = 0;
    quint64 generation = 0;
    EventTapRequest request;
    std::shared_ptr<EventTapCallback> callback;
    bool enabled = true;
    // The grab of the swallowed chord as the server accepted it; keycode 0 when none is held.
    int grabbedKeycode = 0;
    unsigned grabbedModifiers = 0;
    // The XInput2 grab of the chord with its extra modifiers; keycode 0 when none is held.
    int extraGrabbedKeycode = 0;
    unsigned extraGrabbedModifiers = 0;
    // The last grab was refused because another client holds the chord.
    bool chordTaken = false;
};

using Dispatch = std::pair<std::shared_ptr<EventTapCallback>, KeyEvent>;

} // namespace

// NOTE: every Xlib call on `display` is made under `mutex`, from whichever thread; callbacks are
// invoked with no lock held, so a tap's owner may hold its own lock while it calls in here.
struct EventTapThread::Private
{
    std::mutex mutex;
    Display* display = nullptr;
    // Set by the display's I/O error exit handler: the connection is gone.
    std::atomic<bool> connectionLost {false};
    // Counts connections; a tap belongs to the one it was installed on.
    quint64 generation = 0;
    int xiOpcode = 0;
    bool hasXTest = false;
    unsigned altMask = Mod1Mask;
    unsigned superMask = Mod4Mask;
    unsigned numLockMask = Mod2Mask;
    std::map<int, KeyTable::ModifierKey> heldModifiers;
    // Raw events of our own neutral key (maskHeldModifier) still to come back: they are not the
    // user's, and a hold that saw them would count as a chord.
    std::map<int, int> ownEchoes;
    std::map<quint64, std::shared_ptr<TapRecord>> taps;
    quint64 nextId = 1;
    int wake[2] = {-1, -1};
    std::atomic<bool> stopping {false};
    std::binary_semaphore started {0};
    std::thread thread;

    bool connected() const { return display && !connectionLost; }
    bool ensureConnection();
    void dropConnection();
    void loadKeymap();
    void resyncHeldModifiers();
    quint64 trackedFlags() const;
    quint64 flagsFor(unsigned state) const;
    unsigned modifiersFor(quint64 flags) const;
    std::vector<unsigned> lockVariants() const;
    bool grab(TapRecord& tap);
    void grabWithExtraModifiers(TapRecord& tap, int code, unsigned mods);
    void ungrab(TapRecord& tap);
    bool isCurrent(const TapRecord& tap) const { return connected() && tap.generation == generation; }
    void handle(XEvent& event, std::vector<Dispatch>& out);
    void run();
    void wakeUp() const;
};

namespace {

void onConnectionLost(Display*, void* data)
{
    static_cast<EventTapThread::Private*>(data)->connectionLost = true;
}

// Xlib's default I/O error handler ends the process. A broken tap connection is only a lost
// tap, so the handler returns for those and leaves every other display to the previous one.
std::mutex tapDisplaysMutex;
std::set<Display*> tapDisplays;
XIOErrorHandler previousIOErrorHandler = nullptr;

int onIOError(Display* display)
{
    {
        std::lock_guard lock(tapDisplaysMutex);
        if (tapDisplays.count(display))
            return 0;
    }
    return previousIOErrorHandler ? previousIOErrorHandler(display) : 0;
}

void watchTapDisplay(Display* display)
{
    static std::once_flag installed;
    std::call_once(installed, [] { previousIOErrorHandler = XSetIOErrorHandler(onIOError); });
    std::lock_guard lock(tapDisplaysMutex);
    tapDisplays.insert(display);
}

class X11EventTap final : public EventTap
{
public:
    X11EventTap(std::shared_ptr<EventTapThread::Private> d, std::shared_ptr<TapRecord> tap)
        : d(std::move(d))
        , m_tap(std::move(tap))
    {
    }

    ~X11EventTap() override
    {
        std::lock_guard lock(d->mutex);
        if (d->isCurrent(*m_tap))
            d->ungrab(*m_tap);
        d->taps.erase(m_tap->id);
    }

    quint64 id() const override { return m_tap->id; }

    bool isValid() const override
    {
        std::lock_guard lock(d->mutex);
        return d->isCurrent(*m_tap);
    }

    bool isEnabled() const override
    {
        std::lock_guard lock(d->mutex);
        return d->isCurrent(*m_tap) && m_tap->enabled && (!m_tap->request.swallowed || m_tap->grabbedKeycode != 0);
    }

    bool isChordTaken() const override
    {
        std::lock_guard lock(d->mutex);
        return d->isCurrent(*m_tap) && m_tap->chordTaken;
    }

    void setEnabled(bool enabled) override
    {
        std::lock_guard lock(d->mutex);
        if (enabled) {
            // A tap whose connection was lost is installed again on a new one.
            if (!d->isCurrent(*m_tap)) {
                if (!d->ensureConnection())
                    return;
                m_tap->generation = d->generation;
                m_tap->grabbedKeycode = 0;
            }
            m_tap->enabled = true;
            if (m_tap->request.swallowed && m_tap->grabbedKeycode == 0)
                d->grab(*m_tap);
        } else {
            if (d->isCurrent(*m_tap))
                d->ungrab(*m_tap);
            m_tap->enabled = false;
        }
        d->wakeUp();
    }

    void setSwallowed(std::optional<KeyChord> chord) override
    {
        std::lock_guard lock(d->mutex);
        const bool current = d->isCurrent(*m_tap);
        if (current)
            d->ungrab(*m_tap);
        m_tap->request.swallowed = chord;
        if (current && m_tap->enabled)
            d->grab(*m_tap);
        d->wakeUp();
    }

    void maskHeldModifier() override
    {
        std::lock_guard lock(d->mutex);
        if (!d->isCurrent(*m_tap) || !d->hasXTest)
            return;
        for (const auto& [code, key] : d->heldModifiers) {
            if (key.flag == KeyTable::controlFlag)
                return;
        }
        const int code = XKeysymToKeycode(d->display, XK_Control_L);
        if (code == 0)
            return;
        XTestFakeKeyEvent(d->display, code, True, CurrentTime);
        XTestFakeKeyEvent(d->display, code, False, CurrentTime);
        XFlush(d->display);
        d->ownEchoes[code] += 2;
    }

private:
    std::shared_ptr<EventTapThread::Private> d;
    std::shared_ptr<TapRecord> m_tap;
};

} // namespace

bool EventTapThread::Private::ensureConnection()
{
    if (connected())
        return true;
    if (display)
        dropConnection();
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(dpy, "XInputExtension", &xiOpcode, &event, &error)
        || XIQueryVersion(dpy, &major, &minor) != Success || (major == 2 && minor < 1)) {
        XCloseDisplay(dpy);
        return false;
    }
    int xtestEvent = 0;
    int xtestError = 0;
    int xtestMajor = 0;
    int xtestMinor = 0;
    hasXTest = XTestQueryExtension(dpy, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor);
    connectionLost = false;
    watchTapDisplay(dpy);
    XSetIOErrorExitHandler(dpy, onConnectionLost, this);
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);

    // Raw events see every key of every client, XTest's included, and are not auto-repeated.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
    XSync(dpy, False);

    display = dpy;
    ++generation;
    loadKeymap();
    resyncHeldModifiers();
    wakeUp();
    return true;
}

void EventTapThread::Private::dropConnection()
{
    // NOTE: a display whose connection broke must not be closed: Xlib would try to write to it.
    if (!connectionLost) {
        {
            std::lock_guard lock(tapDisplaysMutex);
            tapDisplays.erase(display);
        }
        XCloseDisplay(display);
    }
    display = nullptr;
    heldModifiers.clear();
    ownEchoes.clear();
}

void EventTapThread::Private::loadKeymap()
{
    altMask = superMask = numLockMask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map) {
        for (int index = Mod1MapIndex; index <= Mod5MapIndex; ++index) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                const KeyCode code = map->modifiermap[index * map->max_keypermod + k];
                if (code == 0)
                    continue;
                const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
                if (sym == XK_Alt_L || sym == XK_Alt_R)
                    altMask |= 1u << index;
                else if (sym == XK_Super_L || sym == XK_Super_R)
                    superMask |= 1u << index;
                else if (sym == XK_Num_Lock)
                    numLockMask |= 1u << index;
            }
        }
        XFreeModifiermap(map);
    }
    if (altMask == 0)
        altMask = Mod1Mask;
    if (superMask == 0)
        superMask = Mod4Mask;
}

void EventTapThread::Private::resyncHeldModifiers()
{
    char keys[32] = {};
    XQueryKeymap(display, keys);
    heldModifiers.clear();
    for (int code = 8; code < 256; ++code) {
        if (!(keys[code / 8] & (1 << (code % 8))))
            continue;
        const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
        if (const auto key = KeyTable::modifierKeyForKeysym(static_cast<quint32>(sym)))
            heldModifiers[code] = *key;
    }
}

quint64 EventTapThread::Private::trackedFlags() const
{
    quint64 flags = 0;
    for (const auto& [code, key] : heldModifiers) {
        // Caps lock counts by its lock state, which raw events don't carry.
        if (key.deviceFlag != 0)
            flags |= key.flag | key.deviceFlag;
    }
    return flags;
}

quint64 EventTapThread::Private::flagsFor(unsigned state) const
{
    quint64 flags = trackedFlags() & KeyTable::deviceFlagsMask;
    if (state & ShiftMask)
        flags |= KeyTable::shiftFlag;
    if (state & ControlMask)
        flags |= KeyTable::controlFlag;
    if (state & altMask)
        flags |= KeyTable::optionFlag;
    if (state & superMask)
        flags |= KeyTable::commandFlag;
    if (state & LockMask)
        flags |= KeyTable::capsLockFlag;
    return flags;
}

unsigned EventTapThread::Private::modifiersFor(quint64 flags) const
{
    // X11 has no Fn modifier: the keyboard handles Fn itself.
    unsigned mods = 0;
    if (flags & KeyTable::shiftFlag)
        mods |= ShiftMask;
    if (flags & KeyTable::controlFlag)
        mods |= ControlMask;
    if (flags & KeyTable::optionFlag)
        mods |= altMask;
    if (flags & KeyTable::commandFlag)
        mods |= superMask;
    return mods;
}

std::vector<unsigned> EventTapThread::Private::lockVariants() const
{
    // Caps Lock and Num Lock change the state a chord arrives with; grab it under each.
    std::vector<unsigned> variants {0, LockMask};
    if (numLockMask != 0 && numLockMask != LockMask) {
        variants.push_back(numLockMask);
        variants.push_back(numLockMask | LockMask);
    }
    return variants;
}

bool EventTapThread::Private::grab(TapRecord& tap)
{
    tap.chordTaken = false;
    const auto sym = KeyTable::keysym(tap.request.swallowed->keyCode);
    // A modifier key grabbed on its own would freeze the keyboard while it is held.
    if (!sym || KeyTable::modifierKeyForKeysym(*sym))
        return false;
    const int code = XKeysymToKeycode(display, *sym);
    if (code == 0)
        return false;
    const unsigned mods = modifiersFor(tap.request.swallowed->flags);
    const Window root = DefaultRootWindow(display);
    X11ErrorTrap trap(display);
    for (unsigned variant : lockVariants())
        XGrabKey(display, code, mods | variant, root, False, GrabModeAsync, GrabModeAsync);
    if (const int error = trap.finish(); error != 0) {
        // Another client holds the chord; give back whatever variants were taken.
        tap.chordTaken = error == BadAccess;
        X11ErrorTrap cleanup(display);
        for (unsigned variant : lockVariants())
            XUngrabKey(display, code, mods | variant, root);
        cleanup.finish();
        return false;
    }
    tap.grabbedKeycode = code;
    tap.grabbedModifiers = mods;
    if (const quint64 extra = tap.request.swallowed->alsoWithFlags; extra != 0)
        grabWithExtraModifiers(tap, code, mods | modifiersFor(extra));
    return true;
}

void EventTapThread::Private::grabWithExtraModifiers(TapRecord& tap, int code, unsigned mods)
{
    // A window manager binds chords such as Alt+Esc with core grabs on the root window, which
    // refuse a second core grab; an XInput2 grab of the same chord is allowed and comes first.
    std::vector<XIGrabModifiers> variants;
    for (unsigned variant : lockVariants())
        variants.push_back({static_cast<int>(mods | variant), 0});
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    X11ErrorTrap trap(display);
    const int failed = XIGrabKeycode(display, XIAllMasterDevices, code, DefaultRootWindow(display), XIGrabModeAsync,
        XIGrabModeAsync, False, &mask, static_cast<int>(variants.size()), variants.data());
    if (trap.finish() != 0 || failed != 0) {
        X11ErrorTrap cleanup(display);
        XIUngrabKeycode(display, XIAllMasterDevices, code, DefaultRootWindow(display),
            static_cast<int>(variants.size()), variants.data());
        cleanup.finish();
        return;
    }
    tap.extraGrabbedKeycode = code;
    tap.extraGrabbedModifiers = mods;
}

void EventTapThread::Private::ungrab(TapRecord& tap)
{
    if (tap.grabbedKeycode == 0)
        return;
    const Window root = DefaultRootWindow(display);
    X11ErrorTrap trap(display);
    for (unsigned variant : lockVariants())
        XUngrabKey(display, tap.grabbedKeycode, tap.grabbedModifiers | variant, root);
    if (tap.extraGrabbedKeycode != 0) {
        std::vector<XIGrabModifiers> variants;
        for (unsigned variant : lockVariants())
            variants.push_back({static_cast<int>(tap.extraGrabbedModifiers | variant), 0});
        XIUngrabKeycode(display, XIAllMasterDevices, tap.extraGrabbedKeycode, root, static_cast<int>(variants.size()),
            variants.data());
    }
    trap.finish();
    tap.grabbedKeycode = 0;
    tap.grabbedModifiers = 0;
    tap.extraGrabbedKeycode = 0;
    tap.extraGrabbedModifiers = 0;
}

void EventTapThread::Private::handle(XEvent& event, std::vector<Dispatch>& out)
{
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode && XGetEventData(display, &event.xcookie)) {
        if (event.xcookie.evtype == XI_KeyPress || event.xcookie.evtype == XI_KeyRelease) {
            // A chord taken with its extra modifiers, through the XInput2 grab.
            const auto* key = static_cast<const XIDeviceEvent*>(event.xcookie.data);
            const KeyEventType type = event.xcookie.evtype == XI_KeyPress ? KeyEventType::keyDown : KeyEventType::keyUp;
            for (const auto& [id, tap] : taps) {
                if (isCurrent(*tap) && tap->enabled && tap->extraGrabbedKeycode == key->detail
                    && (tap->request.eventMask & eventMaskBit(type)))
                    out.emplace_back(tap->callback,
                        KeyEvent {type, tap->request.swallowed->keyCode,
                            flagsFor(static_cast<unsigned>(key->mods.effective))});
            }
            XFreeEventData(display, &event.xcookie);
            return;
        }
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const bool down = event.xcookie.evtype == XI_RawKeyPress;
        const bool isKey = down || event.xcookie.evtype == XI_RawKeyRelease;
        const auto echo = ownEchoes.find(raw->detail);
        if (isKey && echo != ownEchoes.end()) {
            if (--echo->second == 0)
                ownEchoes.erase(echo);
        } else if (isKey) {
            const KeySym sym = XkbKeycodeToKeysym(display, raw->detail, 0, 0);
            std::optional<KeyEvent> watched;
            if (const auto key = KeyTable::modifierKeyForKeysym(static_cast<quint32>(sym))) {
                if (down)
                    heldModifiers[raw->detail] = *key;
                else
                    heldModifiers.erase(raw->detail);
                watched
                    = KeyEvent {KeyEventType::flagsChanged, key->keyCode, trackedFlags(), sym == XK_ISO_Level3_Shift};
            } else if (down) {
                watched = KeyEvent {
                    KeyEventType::keyTyped, KeyTable::keyCode(static_cast<quint32>(sym)).value_or(0), trackedFlags()};
            }
            if (watched) {
                for (const auto& [id, tap] : taps) {
                    if (isCurrent(*tap) && tap->enabled && (tap->request.eventMask & eventMaskBit(watched->type)))
                        out.emplace_back(tap->callback, *watched);
                }
            }
        }
        XFreeEventData(display, &event.xcookie);
        return;
    }

    if (event.type == KeyPress || event.type == KeyRelease) {
        // Only grabbed chords arrive as core events; while a grab is active every key does.
        const int code = static_cast<int>(event.xkey.keycode);
        const KeyEventType type = event.type == KeyPress ? KeyEventType::keyDown : KeyEventType::keyUp;
        for (const auto& [id, tap] : taps) {
            if (isCurrent(*tap) && tap->enabled && tap->grabbedKeycode == code
                && (tap->request.eventMask & eventMaskBit(type)))
                // X11 has no Fn state: a chord that needs Fn is taken as pressed with it.
                out.emplace_back(tap->callback,
                    KeyEvent {type, tap->request.swallowed->keyCode,
                        flagsFor(event.xkey.state) | (tap->request.swallowed->flags & KeyTable::functionFlag)});
        }
        return;
    }

    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        loadKeymap();
        // The server's key state now is later than the events still queued: keep the held
        // keys and only look up again what they are.
        std::map<int, KeyTable::ModifierKey> held;
        for (const auto& [code, key] : heldModifiers) {
            const KeySym sym = XkbKeycodeToKeysym(display, code, 0, 0);
            if (const auto now = KeyTable::modifierKeyForKeysym(static_cast<quint32>(sym)))
                held[code] = *now;
        }
        heldModifiers = std::move(held);
        // A chord whose key or modifiers moved to other codes has lost its grab. A chord that is
        // wanted but could not be grabbed (its key had no code) is tried again: the key may be
        // back now, and nothing else would ever grab it.
        for (const auto& [id, tap] : taps) {
            if (!isCurrent(*tap) || !tap->request.swallowed)
                continue;
            if (tap->grabbedKeycode == 0) {
                if (tap->enabled)
                    grab(*tap);
                continue;
            }
            const auto sym = KeyTable::keysym(tap->request.swallowed->keyCode);
            const int code = sym ? XKeysymToKeycode(display, *sym) : 0;
            if (code == tap->grabbedKeycode && modifiersFor(tap->request.swallowed->flags) == tap->grabbedModifiers)
                continue;
            ungrab(*tap);
            tap->enabled = false;
            out.emplace_back(tap->callback, KeyEvent {KeyEventType::tapDisabled, 0, 0});
        }
    }
}

void EventTapThread::Private::run()
{
    // Thread names are limited to 15 characters.
    pthread_setname_np(pthread_self(), std::string(EventTapThread::name).substr(0, 15).c_str());
    started.release();
    while (!stopping) {
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {-1, POLLIN, 0}};
        // Any Xlib call on this connection (an injected key's flush, a grab on another thread)
        // may have read events off the socket into Xlib's queue: those would not wake the poll.
        bool queued = false;
        {
            std::lock_guard lock(mutex);
            if (connected()) {
                fds[1].fd = ConnectionNumber(display);
                queued = XEventsQueued(display, QueuedAlready) > 0;
            }
        }
        poll(fds, fds[1].fd >= 0 ? 2 : 1, queued ? 0 : -1);
        if (fds[0].revents & POLLIN) {
            char buffer[64];
            while (read(wake[0], buffer, sizeof buffer) > 0) { }
        }

        std::vector<Dispatch> out;
        {
            std::lock_guard lock(mutex);
            while (connected() && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                handle(event, out);
            }
            if (display && connectionLost) {
                // The server went away or dropped us: every tap of that connection is disabled.
                for (const auto& [id, tap] : taps) {
                    if (tap->generation == generation && tap->enabled)
                        out.emplace_back(tap->callback, KeyEvent {KeyEventType::tapDisabled, 0, 0});
                }
                dropConnection();
            }
        }
        for (auto& [callback, event] : out)
            (*callback)(event);
    }
}

void EventTapThread::Private::wakeUp() const
{
    const char byte = 1;
    [[maybe_unused]] const auto written = write(wake[1], &byte, 1);
}

EventTapThread::EventTapThread()
    : d(std::make_shared<Private>())
{
    [[maybe_unused]] const int piped = pipe2(d->wake, O_CLOEXEC | O_NONBLOCK);
    d->thread = std::thread([d = d] { d->run(); });
    d->started.acquire();
}

EventTapThread::~EventTapThread()
{
    d->stopping = true;
    d->wakeUp();
    d->thread.join();
    std::lock_guard lock(d->mutex);
    if (d->display)
        d->dropConnection();
    close(d->wake[0]);
    close(d->wake[1]);
}

std::unique_ptr<EventTap> EventTapThread::createTap(const EventTapRequest& request, EventTapCallback callback)
{
    std::lock_guard lock(d->mutex);
    if (!d->ensureConnection())
        return nullptr;
    auto tap = std::make_shared<TapRecord>();
    tap->id = d->nextId++;
    tap->generation = d->generation;
    tap->request = request;
    tap->callback = std::make_shared<EventTapCallback>(std::move(callback));
    tap->enabled = request.enabled;
    if (request.swallowed && request.enabled)
        d->grab(*tap);
    d->taps[tap->id] = tap;
    d->wakeUp();
    return std::make_unique<X11EventTap>(d, tap);
}

std::vector<EventTapInfo> EventTapThread::ownTaps()
{
    std::lock_guard lock(d->mutex);
    if (!d->connected())
        return {};
    // Ask the server what this connection really selected.
    bool rawKeys = false;
    int count = 0;
    if (XIEventMask* masks = XIGetSelectedEvents(d->display, DefaultRootWindow(d->display), &count)) {
        for (int i = 0; i < count; ++i) {
            const XIEventMask& mask = masks[i];
            if (mask.deviceid == XIAllMasterDevices && mask.mask_len > (XI_RawKeyRelease >> 3)
                && XIMaskIsSet(mask.mask, XI_RawKeyPress) && XIMaskIsSet(mask.mask, XI_RawKeyRelease))
                rawKeys = true;
        }
        XFree(masks);
    }
    d->wakeUp();
    std::vector<EventTapInfo> infos;
    const quint64 keys = eventMaskBit(KeyEventType::keyDown) | eventMaskBit(KeyEventType::keyUp);
    for (const auto& [id, tap] : d->taps) {
        if (tap->generation != d->generation)
            continue;
        quint64 events = rawKeys ? keyEventsMask : 0;
        // A swallowed chord gets its keys only through a grab the server accepted.
        if (tap->request.swallowed && tap->grabbedKeycode == 0)
            events &= ~keys;
        infos.push_back({id, events});
    }
    return infos;
}
