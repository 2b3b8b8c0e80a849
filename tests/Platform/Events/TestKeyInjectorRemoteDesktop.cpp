/*
 * Drives KeyInjectorRemoteDesktop against fake D-Bus services on a private bus, so no real desktop
 * session is needed and no real key is typed. A test puts the fakes it needs on the shared bus,
 * builds an injector for one route, calls start() and then compares what the fake recorded with
 * what was asked for. Keys are accepted only once the state is ready, and a session that is
 * refused or closed shows in the state and its signals. Fakes are declared before the injector, so
 * they outlive it.
 */
#include "Platform/Events/KeyInjectorRemoteDesktop.h"

#include "Platform/Events/KeyTable.h"

#include "Fakes/FakeDesktopPortal.h"
#include "Fakes/FakeMutterRemoteDesktop.h"
#include "support/PrivateBus.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

using Keys = std::vector<std::pair<int, bool>>;
using Route = KeyInjectorRemoteDesktop::Route;
using State = KeyInjectorRemoteDesktop::State;

// X11 keysyms, because the fakes record keysyms and not the VirtualKey codes that postChord()
// takes. A Latin letter's keysym is its character code, so 0x76 is 'v'.
constexpr int shiftL = 0xffe1;
constexpr int controlL = 0xffe3;
constexpr int v = 0x76;

} // namespace

// Test data columns travel through QVariant, which must know these types. The macro specializes a
// Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(KeyInjectorRemoteDesktop::Route)
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestKeyInjectorRemoteDesktop : public QObject
{
    Q_OBJECT

private:
    // One bus serves the whole run. The fakes are locals of each test, so a test meets only the
    // services it creates itself; withoutMutterNothingIsTyped() depends on that.
    PrivateBus m_bus;

private Q_SLOTS:
    // A failure here keeps Qt Test from running the test functions, none of which could reach a
    // service without a bus.
    void initTestCase() { QVERIFY(!m_bus.address().isEmpty()); }

    // The session opens once; a warm-up Shift goes first (a keyboard-less seat loses the first
    // key), then the chord as it was asked for.
    void typesThePasteChord_data()
    {
        QTest::addColumn<Route>("route");
        QTest::newRow("portal") << Route::portal;
        QTest::newRow("mutter") << Route::mutter;
    }
    void typesThePasteChord()
    {
        QFETCH(Route, route);
        // Both services are up on either route, so the row can also show that the one not chosen
        // receives no key.
        FakeDesktopPortal portal(m_bus.address());
        FakeMutterRemoteDesktop mutter(m_bus.address());
        QVERIFY(portal.isServing() && mutter.isServing());
        QVERIFY(KeyInjectorRemoteDesktop::mutterOffersRemoteDesktop(m_bus.client()));

        KeyInjectorRemoteDesktop keys(route, m_bus.client());
        QVERIFY(!keys.isAvailable());
        // A chord posted too early is refused and not queued: the expected list below holds a
        // single press of V.
        QVERIFY(!keys.postChord(VirtualKey::v, KeyTable::controlFlag));
        keys.start();
        // A repeated start() must not open a second session, or the session counts below would be
        // 2.
        keys.start();
        QTRY_COMPARE(keys.state(), State::ready);
        QVERIFY(keys.postChord(VirtualKey::v, KeyTable::controlFlag));

        // Each pair is a keysym and whether it goes down. The warm-up Shift is released before
        // Control is pressed, so it can't turn the chord into Ctrl+Shift+V; Control then encloses
        // V.
        const Keys expected {
            {shiftL, true}, {shiftL, false}, {controlL, true}, {v, true}, {v, false}, {controlL, false}};
        if (route == Route::portal) {
            QCOMPARE(portal.remoteDesktopStarts(), 1);
            // In the portal's device mask 1 is the keyboard, 2 the pointer and 4 the touchscreen,
            // so the session asks for the keyboard alone.
            QCOMPARE(portal.selectedDeviceTypes(), 1u);
            QCOMPARE(portal.keys(), expected);
            QVERIFY(mutter.keys().empty());
        } else {
            QCOMPARE(mutter.sessionsStarted(), 1);
            QCOMPARE(mutter.keys(), expected);
            QVERIFY(portal.keys().empty());
        }
    }

    void deniedConsentIsVisible()
    {
        FakeDesktopPortal portal(m_bus.address());
        // Portal requests answer 0 for success and 1 when the user cancels, which has to end as a
        // refusal that says "denied".
        portal.setStartAnswer(1);
        KeyInjectorRemoteDesktop keys(Route::portal, m_bus.client());
        QSignalSpy changed(&keys, &KeyInjectorRemoteDesktop::stateChanged);
        keys.start();
        QTRY_COMPARE(keys.state(), State::refused);
        QVERIFY(keys.refusal().contains(QStringLiteral("denied")));
        QVERIFY(!keys.postKey(VirtualKey::v, true));
        QVERIFY(portal.keys().empty());
        // One change leaves the initial state and one arrives at refused. The spy is attached
        // before start(), so the first is counted too.
        QCOMPARE(changed.size(), 2);
    }

    void withoutMutterNothingIsTyped()
    {
        KeyInjectorRemoteDesktop keys(Route::mutter, m_bus.client());
        QVERIFY(!KeyInjectorRemoteDesktop::mutterOffersRemoteDesktop(m_bus.client()));
        keys.start();
        // Compared without waiting: on this route the state is settled when start() returns.
        QCOMPARE(keys.state(), State::refused);
        QVERIFY(!keys.refusal().isEmpty());
    }

    // mutter's SelectionOwnerChanged, as mutter sends it: the paste waits for the offer that has
    // formats, and for nothing else.
    void hearsTheClipboardOffer_data()
    {
        QTest::addColumn<std::optional<QStringList>>("mimeTypes");
        QTest::addColumn<int>("offers");
        QTest::newRow("text offered") << std::optional(QStringList {
            QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"), QStringLiteral("TEXT")})
                                      << 1;
        // An empty list and no list at all are different inputs, yet neither may count as an
        // offer.
        QTest::newRow("X11 owner whose formats are not known yet") << std::optional(QStringList()) << 0;
        QTest::newRow("no owner") << std::optional<QStringList>() << 0;
    }
    void hearsTheClipboardOffer()
    {
        QFETCH(std::optional<QStringList>, mimeTypes);
        QFETCH(int, offers);
        FakeMutterRemoteDesktop mutter(m_bus.address());
        KeyInjectorRemoteDesktop keys(Route::mutter, m_bus.client());
        keys.start();
        QCOMPARE(keys.state(), State::ready);
        QSignalSpy offered(&keys, &KeyInjectorRemoteDesktop::selectionOffered);
        mutter.announceSelection(mimeTypes);
        // Signals of one sender arrive in order: once the session's end is heard, so was the offer.
        mutter.closeSessions();
        QTRY_COMPARE(keys.state(), State::idle);
        QCOMPARE(offered.size(), offers);
    }

    // A session the desktop ends is opened again by the next start().
    void aClosedSessionIsReopened()
    {
        FakeMutterRemoteDesktop mutter(m_bus.address());
        KeyInjectorRemoteDesktop keys(Route::mutter, m_bus.client());
        keys.start();
        QCOMPARE(keys.state(), State::ready);
        mutter.closeSessions();
        // start() opens nothing new while a session lives, so the injector must first have heard
        // of the end, which arrives through the event loop.
        QTRY_COMPARE(keys.state(), State::idle);
        keys.start();
        QCOMPARE(keys.state(), State::ready);
        QCOMPARE(mutter.sessionsStarted(), 2);
    }
};

// D-Bus signals and the QTRY macros need an event loop, which a QCoreApplication gives without a
// display.
QTEST_GUILESS_MAIN(TestKeyInjectorRemoteDesktop)
#include "TestKeyInjectorRemoteDesktop.moc"
