/*
 * Turns keyboard taps into global shortcuts of the desktop portal, reached over D-Bus. A change to
 * a tap queues an update, which closes the open session and asks for a new one holding the wanted
 * triggers. The binding decides whether the triggers travel with that request or in a second one.
 * The portal's signals then come back as key events for the taps whose trigger matches. The mutex
 * guards the tap table and the flags that keep updates from overlapping, and it is released before
 * callbacks run. A refusal stops further updates and makes the taps invalid.
 */
#include "Platform/Events/EventTapsPortal.h"

#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Events/PortalRequest.h"
#include "Platform/Foundation/Log.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

#include <X11/Xlib.h>

namespace {

// How long the portal may take to close a session before the next one is asked for.
constexpr int kSessionCloseMs = 2000;

// One entry of the portal's shortcut list: its id and its description and preferred trigger.
struct PortalShortcut
{
    // In the lists sent here the id is the trigger text itself, so an id that comes back in a
    // signal can be compared directly with a tap's trigger.
    QString id;
    QVariantMap properties;
};

// The order of the two fields is the order on the wire, a string followed by a map. The reading
// operator below must keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro has to stand at global scope, so the anonymous namespace is closed before it and
// opened again after it.
Q_DECLARE_METATYPE(PortalShortcut)

namespace {

// The portal's id (and trigger) of what a tap listens for; empty when it names no key.
QString shortcutOf(const EventTapEntry& tap)
{
    // A disabled tap yields no trigger, which keeps it out of the next session and also makes
    // deliver() pass it by at once, before the session has been replaced.
    if (!tap.enabled)
        return {};
    // A swallowed chord takes precedence: while one is set, the watched key of the same tap is not
    // registered.
    if (tap.request.swallowed)
        return EventTapsPortal::triggerOf(*tap.request.swallowed, false);
    if (tap.request.watched)
        return EventTapsPortal::triggerOf(*tap.request.watched, true);
    return {};
}

// A modifier's keysym name without its side ("Alt_R" → "Alt"); other triggers as they are.
QString sidelessOf(const QString& trigger)
{
    if (trigger.endsWith(QLatin1String("_L")) || trigger.endsWith(QLatin1String("_R")))
        return trigger.chopped(2);
    return trigger;
}

} // namespace

class PortalEventTap final : public TableEventTap<EventTapsPortal>
{
public:
    using TableEventTap::TableEventTap;
    bool isValid() const override
    {
        std::lock_guard lock(m_owner.m_mutex);
        // The refusal belongs to the owner, so one refusal turns all of its taps invalid together.
        return m_owner.m_refusal.isEmpty();
    }
    bool isEnabled() const override
    {
        std::lock_guard lock(m_owner.m_mutex);
        return m_owner.m_refusal.isEmpty() && m_entry->enabled;
    }
    void setEnabled(bool enabled) override
    {
        {
            // The inner block releases the mutex before scheduleUpdate() locks it again. The mutex
            // is not recursive, so holding it across the call would deadlock. The other setters
            // follow the same pattern.
            std::lock_guard lock(m_owner.m_mutex);
            m_entry->enabled = enabled;
        }
        m_owner.scheduleUpdate();
    }
    void setSwallowed(std::optional<KeyChord> chord) override
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_entry->request.swallowed = chord;
        }
        m_owner.scheduleUpdate();
    }
    void setWatched(std::optional<KeyChord> chord) override
    {
        {
            std::lock_guard lock(m_owner.m_mutex);
            m_entry->request.watched = chord;
        }
        m_owner.scheduleUpdate();
    }
    // A key typed while the trigger is held ends KDE's shortcut (Deactivated comes at once), and
    // the focused window sees only the trigger's release, which opens no menu bar: nothing to do.
    void maskHeldModifier() override { }
};

EventTapsPortal::EventTapsPortal(QDBusConnection bus, Binding binding, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_binding(binding)
    , m_clock(clock)
{
    // The slots below are found by their signature's type names, which need the types known.
    qRegisterMetaType<QDBusObjectPath>();
    // D-Bus can marshal the structure and its list only after both are registered, and this has to
    // happen before the first request carries them.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    const QString service = QString::fromLatin1(PortalRequest::service);
    const QString path = QString::fromLatin1(PortalRequest::path);

    QDBusMessage get = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(interface) << QStringLiteral("version");
    // This call blocks for up to five seconds. A failed answer leaves a refusal, and create() then
    // returns null from the start.
    const QDBusMessage version = m_bus.call(get, QDBus::Block, 5000);
    if (version.type() != QDBusMessage::ReplyMessage)
        m_refusal = QStringLiteral("the desktop portal offers no global shortcuts (%1)").arg(version.errorMessage());
    // Signals count only from the portal's own bus name, which the call above has started.
    const bool heard = m_bus.connect(service, path, QString::fromLatin1(interface), QStringLiteral("Activated"), this,
                           SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)))
        && m_bus.connect(service, path, QString::fromLatin1(interface), QStringLiteral("Deactivated"), this,
            SLOT(deactivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    // An earlier refusal is kept, as it names the first cause.
    if (!heard && m_refusal.isEmpty())
        m_refusal = QStringLiteral("the desktop portal's shortcut signals cannot be received");
}

EventTapsPortal::~EventTapsPortal()
{
    // Nothing here depends on the answer to Close, so the destructor does not wait for it, unlike
    // updateSession().
    if (!m_session.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service), m_session,
                       QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
            QDBus::NoBlock);
}

bool EventTapsPortal::isAvailable() const
{
    std::lock_guard lock(m_mutex);
    return m_refusal.isEmpty();
}

QString EventTapsPortal::refusal() const
{
    std::lock_guard lock(m_mutex);
    return m_refusal;
}

// Builds the text that serves as both id and preferred trigger. A right Alt watched alone gives
// "Alt_R", while Shift and Control with the space key give "SHIFT+CTRL+space". Modifiers are added
// in a fixed order, so equal chords give equal texts. A key without a keysym name gives an empty
// string, which updateSession() skips.
QString EventTapsPortal::triggerOf(const KeyChord& chord, bool modifierAlone)
{
    if (modifierAlone) {
        const auto key = KeyTable::modifierKey(chord.keyCode);
        const char* name = key ? XKeysymToString(key->keysym) : nullptr;
        return name ? QString::fromLatin1(name) : QString();
    }
    const auto sym = KeyTable::keysym(chord.keyCode);
    const char* name = sym ? XKeysymToString(*sym) : nullptr;
    if (!name)
        return {};
    // The names KDE's portal reads: SHIFT, CTRL, ALT and LOGO, then the key's keysym name.
    QString trigger;
    if (chord.flags & KeyTable::shiftFlag)
        trigger += QStringLiteral("SHIFT+");
    if (chord.flags & KeyTable::controlFlag)
        trigger += QStringLiteral("CTRL+");
    if (chord.flags & KeyTable::optionFlag)
        trigger += QStringLiteral("ALT+");
    if (chord.flags & KeyTable::commandFlag)
        trigger += QStringLiteral("LOGO+");
    return trigger + QString::fromLatin1(name);
}

QStringList EventTapsPortal::toggledTriggers() const
{
    QStringList toggled;
    // Only with this binding does activated() treat a lone modifier as a switch: one activation
    // starts the hold and the next ends it. Other bindings therefore return an empty list.
    if (m_binding != Binding::bindShortcuts)
        return toggled;
    for (const auto& [id, trigger] : m_registered) {
        if (const auto alone = m_modifierAlone.find(id); alone != m_modifierAlone.end() && alone->second)
            toggled.append(trigger);
    }
    return toggled;
}

std::unique_ptr<EventTap> EventTapsPortal::create(const EventTapRequest& request, EventTapCallback callback)
{
    std::shared_ptr<EventTapEntry> tap;
    {
        std::lock_guard lock(m_mutex);
        if (!m_refusal.isEmpty())
            return nullptr;
        // The entry is shared between the table and the returned tap, so what the tap's setters
        // write is what updateSession() and deliver() read.
        tap = m_taps.add(request, std::move(callback));
    }
    scheduleUpdate();
    return std::make_unique<PortalEventTap>(*this, std::move(tap));
}

std::vector<EventTapInfo> EventTapsPortal::ownTaps() const
{
    std::lock_guard lock(m_mutex);
    std::vector<EventTapInfo> infos;
    for (const auto& [id, tap] : m_taps.entries)
        infos.push_back({id, m_refusal.isEmpty() ? keyEventsMask : 0});
    return infos;
}

void EventTapsPortal::scheduleUpdate()
{
    // Several changes at once (a new tap and its enabling) make one new session.
    {
        std::lock_guard lock(m_mutex);
        // The flag stays true until updateSession() runs, so further changes in between return
        // here and are covered by the update already queued.
        if (std::exchange(m_updateQueued, true))
            return;
    }
    // The queued call runs in this object's own thread, so a setter called from elsewhere returns
    // without waiting for any D-Bus traffic.
    QMetaObject::invokeMethod(this, &EventTapsPortal::updateSession, Qt::QueuedConnection);
}

void EventTapsPortal::updateSession()
{
    std::map<QString, QString> wanted;
    std::map<QString, bool> modifierAlone;
    QStringList dropped;
    // KDE sends no release for a key held while its session is replaced (as when Escape joins
    // during a hold): the change waits until no shortcut is held.
    if (std::any_of(m_held.begin(), m_held.end(), [](const auto& held) { return held.second; })) {
        // Clearing the queued flag lets later changes queue again, while the deferred flag makes
        // the release in activated() or deactivated() schedule the postponed update.
        std::lock_guard lock(m_mutex);
        m_updateQueued = false;
        m_updateDeferred = true;
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_updateQueued = false;
        // While a request is under way no second session is started. Changes made meanwhile are
        // not lost, because registered() schedules another update.
        if (!m_refusal.isEmpty() || m_creating)
            return;
        // KDE files a shortcut by its key without its side: Alt_L and Alt_R are the same Alt
        // there, and only one of them would ever fire. The tap made first (the talk key) keeps it.
        std::map<QString, QString> bySideless;
        for (const auto& [id, tap] : m_taps.entries) {
            const QString shortcut = shortcutOf(*tap);
            if (shortcut.isEmpty())
                continue;
            const QString sideless = sidelessOf(shortcut);
            // With Alt_L first and Alt_R second, both reduce to "Alt": Alt_L is registered and
            // Alt_R goes to the dropped list. A second tap on Alt_L is merely skipped, since
            // deliver() matches by trigger and serves both taps.
            if (const auto taken = bySideless.find(sideless); taken != bySideless.end()) {
                if (taken->second != shortcut)
                    dropped.append(shortcut);
                continue;
            }
            bySideless[sideless] = shortcut;
            wanted[shortcut] = shortcut;
            // Remembered per trigger so that activated() can tell a lone modifier from a chord.
            modifierAlone[shortcut] = !tap->request.swallowed;
        }
        // The old list is swapped out and compared, so the message appears only when the set of
        // dropped triggers changes, not on each update.
        if (std::exchange(m_dropped, dropped) != dropped) {
            for (const QString& shortcut : dropped)
                mlog(QStringLiteral("global shortcut %1 is left out: the desktop cannot tell it from the same key on "
                                    "the other side")
                         .arg(shortcut));
        }
        // Nothing is sent when an open session already holds exactly the wanted triggers, or when
        // none are wanted and none are registered.
        if (wanted == m_registered && (!m_session.isEmpty() || wanted.empty()))
            return;
        m_creating = true;
    }
    if (!m_session.isEmpty()) {
        // The next session has the same handle, which the portal refuses (2) while the old one
        // is still open: its answer to Close tells that it is gone.
        m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service), m_session,
                       QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
            QDBus::Block, kSessionCloseMs);
        // With m_registered empty, activated() ignores signals until registered() fills it again.
        // This matters because the new session has the same handle, so the path alone would not
        // tell old from new.
        m_session.clear();
        m_registered.clear();
        m_held.clear();
    }
    m_modifierAlone = modifierAlone;
    if (wanted.empty()) {
        // No request follows, so no answer would ever lower the flag. Left raised, it would block
        // all later updates.
        std::lock_guard lock(m_mutex);
        m_creating = false;
        return;
    }
    QList<PortalShortcut> shortcuts;
    for (const auto& [id, trigger] : wanted)
        shortcuts.append({id,
            {{QStringLiteral("description"), QStringLiteral("Mirvane: %1").arg(trigger)},
                {QStringLiteral("preferred_trigger"), trigger}}});
    QVariantMap options {{QStringLiteral("session_handle_token"), QString::fromLatin1(sessionToken)}};
    // With this binding the triggers travel in the session's options, and sessionCreated() goes
    // straight to registered(). Otherwise bind() sends them once the session exists.
    if (m_binding == Binding::inCreateSession)
        options.insert(QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts));
    PortalRequest::send(m_bus, QString::fromLatin1(interface), QStringLiteral("CreateSession"), {}, options,
        [self = QPointer(this), wanted](uint code, const QVariantMap& results, const QString& error) {
            if (self)
                self->sessionCreated(wanted, code, results, error);
        });
}

void EventTapsPortal::sessionCreated(
    const std::map<QString, QString>& wanted, uint code, const QVariantMap& results, const QString& error)
{
    {
        std::lock_guard lock(m_mutex);
        m_creating = false;
    }
    const QString session = results.value(QStringLiteral("session_handle")).toString();
    // A portal answers 0 for success. A success without a session handle is refused too, since
    // later calls and signals are matched by that handle.
    if (code != 0 || session.isEmpty()) {
        refuse(QStringLiteral("the desktop portal refused the global shortcuts (%1)")
                   .arg(error.isEmpty() ? QStringLiteral("no session") : error));
        return;
    }
    // The handle is stored before bind() or registered() runs: bind() sends it with its request,
    // and activated() compares signals with it.
    m_session = session;
    if (m_binding != Binding::inCreateSession) {
        bind(wanted);
        return;
    }
    registered(wanted);
}

void EventTapsPortal::bind(const std::map<QString, QString>& wanted)
{
    QList<PortalShortcut> shortcuts;
    for (const auto& [id, trigger] : wanted)
        shortcuts.append({id,
            {{QStringLiteral("description"), QStringLiteral("Mirvane: %1").arg(trigger)},
                {QStringLiteral("preferred_trigger"), trigger}}});
    {
        std::lock_guard lock(m_mutex);
        // Raised again because binding is a second request that may wait for the user. Tap changes
        // made during that time must not replace the session being bound.
        m_creating = true;
    }
    if (m_binding == Binding::bindShortcuts)
        mlog(QStringLiteral(
            "the desktop asks the user to add Mirvane's shortcuts (a dialog \"Add Keyboard Shortcuts\")"));

    // A copy of the handle goes into the callback, so an answer that belongs to another session is
    // ignored.
    const QString session = m_session;
    PortalRequest::send(m_bus, QString::fromLatin1(interface), QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString()}, {},
        [self = QPointer(this), wanted, session](uint code, const QVariantMap& results, const QString& error) {
            if (!self || self->m_session != session)
                return;
            {
                std::lock_guard lock(self->m_mutex);
                self->m_creating = false;
            }
            // GNOME 48 answers 2 even when the user added the shortcuts: the list it gives back
            // is what is bound.
            QList<PortalShortcut> bound;
            const QVariant list = results.value(QStringLiteral("shortcuts"));
            // A nested D-Bus list arrives still packed and has to be read out by the stream
            // operator. If the answer has no such list, bound stays empty.
            if (list.canConvert<QDBusArgument>())
                list.value<QDBusArgument>() >> bound;
            std::map<QString, QString> taken;
            // Only ids that were asked for count. Answer 2 with one known id is therefore
            // accepted, while answer 0 with no known id is refused.
            for (const PortalShortcut& shortcut : bound) {
                if (const auto found = wanted.find(shortcut.id); found != wanted.end())
                    taken.insert(*found);
            }
            if (taken.empty()) {
                self->refuse(QStringLiteral("the desktop did not add the shortcuts (answer %1%2)")
                                 .arg(code)
                                 .arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error));
                return;
            }
            self->registered(taken);
        });
}

void EventTapsPortal::registered(const std::map<QString, QString>& shortcuts)
{
    // From here on signals with these ids are accepted, and toggledTriggers() can report them to
    // whoever handles the signal emitted below.
    m_registered = shortcuts;
    QStringList triggers;
    for (const auto& [id, trigger] : shortcuts)
        triggers.append(trigger);
    mlog(QStringLiteral("global shortcuts registered with the desktop portal: %1")
             .arg(triggers.join(QStringLiteral(", "))));
    Q_EMIT shortcutsRegistered();
    // Taps that changed meanwhile want another session.
    scheduleUpdate();
}

void EventTapsPortal::refuse(const QString& why)
{
    {
        // The text is stored before the signal goes out, so a slot that asks refusal() finds the
        // reason. The lock ends first, because refusal() takes it as well.
        std::lock_guard lock(m_mutex);
        m_refusal = why;
    }
    mlog(QStringLiteral("global shortcuts do not work: %1. Use the mic button, or set a shortcut in the desktop's "
                        "keyboard settings that runs mirvane.")
             .arg(why));
    Q_EMIT refused();
}

void EventTapsPortal::activated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&)
{
    // Signals for another session, or for an id that is not registered, are dropped before they
    // can create an entry in m_held.
    if (session.path() != m_session || m_registered.find(id) == m_registered.end())
        return;
    // A lone modifier acts as a switch here: the first Activated is delivered as a press, the
    // second as a release. A postponed update can start only after that second one, when the hold
    // has ended.
    if (m_binding == Binding::bindShortcuts && m_modifierAlone[id]) {
        const bool down = !m_held[id];
        m_held[id] = down;
        deliver(id, down);
        if (!down && std::exchange(m_updateDeferred, false))
            scheduleUpdate();
        return;
    }
    // A held key repeats Activated: only the first is a press.
    if (std::exchange(m_held[id], true))
        return;
    deliver(id, true);
}

void EventTapsPortal::deactivated(const QDBusObjectPath& session, const QString& id, qulonglong, const QVariantMap&)
{
    // The order of the tests matters: the exchange comes last, so a signal that is turned away
    // earlier leaves m_held untouched. It also drops a release that had no press. Switched
    // modifiers ignore Deactivated, as their release comes from the next Activated.
    if (session.path() != m_session || (m_binding == Binding::bindShortcuts && m_modifierAlone[id])
        || !std::exchange(m_held[id], false))
        return;
    // The release is delivered before a postponed update is scheduled, so taps see the end of the
    // hold before their session is replaced.
    deliver(id, false);
    if (std::exchange(m_updateDeferred, false))
        scheduleUpdate();
}

void EventTapsPortal::deliver(const QString& id, bool down)
{
    // The time is read once, so all taps that share a trigger get the same value, without any wait
    // for the lock in it.
    const double receivedAt = m_clock.uptime();
    std::vector<std::pair<EventTapCallback, KeyEvent>> out;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [tapId, tap] : m_taps.entries) {
            // The trigger is worked out from the tap's present request, so a tap changed since
            // registration no longer gets events for its old key.
            if (shortcutOf(*tap) != id)
                continue;
            KeyEvent event;
            if (tap->request.swallowed) {
                event = {down ? KeyEventType::keyDown : KeyEventType::keyUp, tap->request.swallowed->keyCode,
                    tap->request.swallowed->flags};
            } else {
                // The watched key is set here: shortcutOf() gave a non-empty text and no chord is
                // swallowed, which leaves only that source.
                const auto key = KeyTable::modifierKey(tap->request.watched->keyCode);
                // A press carries the modifier's general and side flags, a release carries 0. The
                // key code is the same in both, so the flags tell them apart.
                event = {KeyEventType::flagsChanged, tap->request.watched->keyCode,
                    down && key ? key->flag | key->deviceFlag : 0};
            }
            event.receivedAt = receivedAt;
            if (tap->request.eventMask & eventMaskBit(event.type))
                out.emplace_back(tap->callback, event);
        }
    }
    // Callbacks run after the lock is released, since one may call a setter of its tap, which
    // locks the same mutex.
    for (auto& [callback, event] : out)
        callback(event);
}
