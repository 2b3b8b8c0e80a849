/*
 * Types keys through a remote-desktop session, opened either directly with mutter or through the
 * desktop portal. start() opens it with blocking calls on the first route and with a chain of
 * answered requests on the second; success ends in started(), failure in refuse(). Once the state
 * is ready, postKey() and postChord() send each press through sendKeysym(). State, refusal and
 * session path are shared under the mutex, which is released before stateChanged goes out, so a
 * slot may call state() or refusal() at once.
 */
#include "Platform/Events/KeyInjectorRemoteDesktop.h"

#include "Platform/Events/KeyTable.h"
#include "Platform/Events/PortalRequest.h"
#include "Platform/Foundation/Log.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QPointer>

namespace {

const QString portalInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString mutterPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString mutterSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");
constexpr quint32 shiftKeysym = 0xffe1;
// The portal's device type bit of a keyboard.
constexpr uint keyboardDevice = 1;
// The limit for each blocking call, and so how long one of them can hold up the calling thread.
constexpr int callTimeoutMs = 2000;

// mutter sends the owner's formats as a structure holding the list, `(as)`, inside the variant.
QStringList offeredFormats(const QVariant& mimeTypes)
{
    // A value of another shape gives an empty list, which selectionOwnerChanged() takes as nothing
    // offered.
    if (!mimeTypes.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = mimeTypes.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType)
        return {};
    QStringList formats;
    argument.beginStructure();
    argument >> formats;
    argument.endStructure();
    return formats;
}

} // namespace

KeyInjectorRemoteDesktop::KeyInjectorRemoteDesktop(Route route, QDBusConnection bus, int consentWaitMs, QObject* parent)
    : QObject(parent)
    , m_route(route)
    , m_bus(std::move(bus))
    , m_consentWaitMs(consentWaitMs)
{
}

KeyInjectorRemoteDesktop::~KeyInjectorRemoteDesktop()
{
    const QString session = m_session;
    if (session.isEmpty())
        return;
    // Each route ends its session with its own method. The call is sent without waiting for a
    // reply, so destruction does not hang on a slow desktop.
    if (m_route == Route::mutter)
        m_bus.call(QDBusMessage::createMethodCall(
                       QString::fromLatin1(mutterService), session, mutterSessionInterface, QStringLiteral("Stop")),
            QDBus::NoBlock);
    else
        m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service), session,
                       QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
            QDBus::NoBlock);
}

bool KeyInjectorRemoteDesktop::mutterOffersRemoteDesktop(QDBusConnection bus)
{
    // The bus interface is null when the bus is not connected, which counts as mutter being
    // absent.
    return bus.interface() && bus.interface()->isServiceRegistered(QString::fromLatin1(mutterService));
}

KeyInjectorRemoteDesktop::State KeyInjectorRemoteDesktop::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

QString KeyInjectorRemoteDesktop::refusal() const
{
    std::lock_guard lock(m_mutex);
    return m_refusal;
}

bool KeyInjectorRemoteDesktop::isAvailable() const
{
    return state() == State::ready;
}

void KeyInjectorRemoteDesktop::start()
{
    {
        std::lock_guard lock(m_mutex);
        // Only an idle or refused injector starts. The check and the change to starting share one
        // lock, so of two callers at once just one opens a session. A start after a refusal drops
        // the old reason and tries again.
        if (m_state == State::starting || m_state == State::asking || m_state == State::ready)
            return;
        m_state = State::starting;
        m_refusal.clear();
    }
    Q_EMIT stateChanged();
    if (m_route == Route::mutter)
        startMutter();
    else
        startPortal();
}

void KeyInjectorRemoteDesktop::startMutter()
{
    const QDBusMessage created
        = m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(mutterService), mutterPath,
                         QStringLiteral("org.gnome.Mutter.RemoteDesktop"), QStringLiteral("CreateSession")),
            QDBus::Block, callTimeoutMs);
    // An error reply and a reply without arguments both end here, so first() below has something
    // to read.
    if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty()) {
        refuse(QStringLiteral("mutter's remote desktop gave no session (%1)").arg(created.errorMessage()));
        return;
    }
    const QString session = created.arguments().first().value<QDBusObjectPath>().path();
    const QDBusMessage startedReply = m_bus.call(QDBusMessage::createMethodCall(QString::fromLatin1(mutterService),
                                                     session, mutterSessionInterface, QStringLiteral("Start")),
        QDBus::Block, callTimeoutMs);
    if (startedReply.type() != QDBusMessage::ReplyMessage) {
        refuse(QStringLiteral("mutter's remote desktop did not start (%1)").arg(startedReply.errorMessage()));
        return;
    }
    m_bus.connect(QString::fromLatin1(mutterService), session, mutterSessionInterface, QStringLiteral("Closed"), this,
        SLOT(sessionClosed()));
    // The clipboard's owner changes are told only to a session that enabled the clipboard.
    m_bus.connect(QString::fromLatin1(mutterService), session, mutterSessionInterface,
        QStringLiteral("SelectionOwnerChanged"), this, SLOT(selectionOwnerChanged(QVariantMap)));
    // The reply is not looked at: typing does not depend on the clipboard, so the session counts
    // as started either way.
    QDBusMessage enable = QDBusMessage::createMethodCall(
        QString::fromLatin1(mutterService), session, mutterSessionInterface, QStringLiteral("EnableClipboard"));
    enable << QVariantMap();
    m_bus.call(enable, QDBus::Block, callTimeoutMs);
    started(session);
}

void KeyInjectorRemoteDesktop::startPortal()
{
    // The answers come later, when this object may be gone. Each callback checks the pointer
    // before it touches a member.
    const QPointer self(this);
    // Apart from the shortcuts session's token: two sessions of one caller under one token collide.
    const QVariantMap create {{QStringLiteral("session_handle_token"), QStringLiteral("mirvane_keys")}};
    // The three requests build on one another, so each is sent from the answer to the one before:
    // CreateSession gives the handle, SelectDevices asks for a keyboard on it, and Start puts the
    // session into use.
    PortalRequest::send(m_bus, portalInterface, QStringLiteral("CreateSession"), {}, create,
        [self](uint code, const QVariantMap& results, const QString& error) {
            if (!self)
                return;
            const QString session = results.value(QStringLiteral("session_handle")).toString();
            // A success code without a session handle is a failure too, since the next requests
            // need the handle.
            if (code != 0 || session.isEmpty()) {
                self->refuse(QStringLiteral("the desktop portal gave no remote-desktop session (%1)").arg(error));
                return;
            }
            const QVariantMap select {{QStringLiteral("types"), keyboardDevice}};
            PortalRequest::send(self->m_bus, portalInterface, QStringLiteral("SelectDevices"),
                {QVariant::fromValue(QDBusObjectPath(session))}, select,
                [self, session](uint code, const QVariantMap&, const QString& error) {
                    if (!self)
                        return;
                    if (code != 0) {
                        self->refuse(QStringLiteral("the desktop portal offers no keyboard (%1)").arg(error));
                        return;
                    }
                    // GNOME asks the user here ("Allow remote interaction"); KDE does too
                    // when the caller has an app id.
                    self->ask();
                    PortalRequest::send(
                        self->m_bus, portalInterface, QStringLiteral("Start"),
                        {QVariant::fromValue(QDBusObjectPath(session)), QString()}, {},
                        [self, session](uint code, const QVariantMap&, const QString&) {
                            if (!self)
                                return;
                            // Tested first so that silence gets its own reason instead of reading
                            // as a refusal. The wait is cut to whole seconds: 90500 ms is told as
                            // 90 s.
                            if (code == PortalRequest::unanswered) {
                                self->refuse(QStringLiteral("the desktop's question whether Mirvane may type went "
                                                            "unanswered for %1 s")
                                                 .arg(self->m_consentWaitMs / 1000));
                                return;
                            }
                            if (code != 0) {
                                // In the portal's responses 1 means that the user cancelled, and
                                // other non-zero codes that the request ended in some other way.
                                self->refuse(code == 1 ? QStringLiteral("the permission to type was denied")
                                                       : QStringLiteral("the desktop did not allow typing"));
                                return;
                            }
                            // Listened for only once the session runs; until then a failure
                            // arrives as the code of a request.
                            self->m_bus.connect(QString::fromLatin1(PortalRequest::service), session,
                                QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), self,
                                SLOT(sessionClosed()));
                            self->started(session);
                        },
                        self->m_consentWaitMs);
                });
        });
}

void KeyInjectorRemoteDesktop::ask()
{
    {
        std::lock_guard lock(m_mutex);
        // This state still counts as under way, so start() does nothing while the question is
        // open.
        m_state = State::asking;
    }
    mlog(QStringLiteral(
        "the desktop may be asking whether Mirvane may type the paste keys: answer its remote-desktop "
        "dialog (on GNOME, switch on “Allow remote interaction”, then Share); Mirvane waits %1 s for the answer")
             .arg(m_consentWaitMs / 1000));
    Q_EMIT stateChanged();
}

void KeyInjectorRemoteDesktop::started(const QString& session)
{
    {
        std::lock_guard lock(m_mutex);
        // Path and state are set together and before the first key, because sendKeysym() sends
        // nothing unless the state is ready. The lock ends with this block, since sendKeysym()
        // takes it again.
        m_session = session;
        m_state = State::ready;
    }
    // A seat with no keyboard gets one with the first key, and windows bind to it only then: that
    // key is lost, so a harmless one goes first.
    sendKeysym(shiftKeysym, true);
    // The release follows at once so that Shift does not stay down. Listeners hear of the ready
    // state only after both, so a key sent from their slot comes after this one.
    sendKeysym(shiftKeysym, false);
    mlog(QStringLiteral("keys are typed through the desktop's remote-desktop session"));
    Q_EMIT stateChanged();
}

void KeyInjectorRemoteDesktop::refuse(const QString& why)
{
    {
        std::lock_guard lock(m_mutex);
        // The state stays refused, with its reason, until start() is called again.
        m_state = State::refused;
        m_refusal = why;
        m_session.clear();
    }
    mlog(
        QStringLiteral("dictated text cannot be pasted: %1. Each transcript is offered for copying instead.").arg(why));
    Q_EMIT stateChanged();
}

void KeyInjectorRemoteDesktop::sessionClosed()
{
    {
        std::lock_guard lock(m_mutex);
        // Idle rather than refused, since nobody said no: there is no reason to report, and
        // start() may open a new session.
        m_state = State::idle;
        m_session.clear();
    }
    mlog(QStringLiteral("the desktop closed the remote-desktop session"));
    Q_EMIT stateChanged();
}

void KeyInjectorRemoteDesktop::selectionOwnerChanged(const QVariantMap& options)
{
    // An X11 owner's change comes first without formats: offered is the one that has them.
    if (const QStringList formats = offeredFormats(options.value(QStringLiteral("mime-types"))); !formats.isEmpty())
        Q_EMIT selectionOffered(formats);
}

bool KeyInjectorRemoteDesktop::sendKeysym(quint32 keysym, bool down)
{
    // The path is copied under the lock and the call made without it. The call can block up to
    // callTimeoutMs, and state() or refusal() would otherwise wait as long.
    QString session;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::ready)
            return false;
        session = m_session;
    }
    QDBusMessage call;
    // D-Bus matches arguments by type, and the two routes differ. Mutter takes an unsigned keysym
    // and a boolean on the session object itself. The portal takes the session as an argument on
    // its own object, then options, a signed keysym and 1 or 0 for down or up.
    if (m_route == Route::mutter) {
        call = QDBusMessage::createMethodCall(QString::fromLatin1(mutterService), session, mutterSessionInterface,
            QStringLiteral("NotifyKeyboardKeysym"));
        call << keysym << down;
    } else {
        call = QDBusMessage::createMethodCall(QString::fromLatin1(PortalRequest::service),
            QString::fromLatin1(PortalRequest::path), portalInterface, QStringLiteral("NotifyKeyboardKeysym"));
        call << QVariant::fromValue(QDBusObjectPath(session)) << QVariantMap() << int(keysym) << uint(down ? 1 : 0);
    }
    // Answered in order, so a chord's keys arrive as they were sent.
    return m_bus.call(call, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool KeyInjectorRemoteDesktop::postKey(qint64 keyCode, bool down)
{
    const auto sym = KeyTable::keysym(keyCode);
    // A key without a keysym gives false and no call is made.
    return sym && sendKeysym(*sym, down);
}

bool KeyInjectorRemoteDesktop::postChord(qint64 keyCode, quint64 flags)
{
    const auto sym = KeyTable::keysym(keyCode);
    // Checked before any modifier is pressed, so an unknown key or a session that is not ready
    // sends nothing.
    if (!sym || !isAvailable())
        return false;
    const std::vector<quint32> modifiers = KeyTable::modifierKeysyms(flags);
    bool sent = true;
    // The call stands left of && so that it is made even after an earlier one failed. The other
    // way round, one failure would skip the rest, releases included, and could leave a modifier
    // held down. The result is true only if every call succeeded.
    for (quint32 modifier : modifiers)
        sent = sendKeysym(modifier, true) && sent;
    sent = sendKeysym(*sym, true) && sent;
    sent = sendKeysym(*sym, false) && sent;
    // Released in reverse order. With two modifiers a chord takes six calls: both down, the key
    // down and up, then the second and the first modifier up. Each waits for its reply before the
    // next is sent.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        sent = sendKeysym(*it, false) && sent;
    return sent;
}
