/*
 * Runs the Wayland backends for typing, shortcuts and window tracking against fake services on a
 * private bus, and checks that a failure becomes one notice with a problem and a remedy. Each row
 * names a Refusal. The switch builds the one backend that can meet it, ties it to the board with
 * PlatformChoice::watch and provokes the failure, and the shared end of the test waits for the
 * notice.
 */
#include "App/PlatformChoice.h"

#include "Platform/Events/EventTapsPortal.h"
#include "Platform/Events/KeyEvent.h"
#include "Platform/Events/KeyInjectorRemoteDesktop.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Session/PlatformNoticeBoard.h"
#include "Platform/Windows/WorkspaceKWin.h"

#include "Fakes/FakeDesktopPortal.h"
#include "Fakes/FakeKWinScripting.h"
#include "Fakes/FakeMutterRemoteDesktop.h"
#include "support/PrivateBus.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

enum class Refusal { consentDenied, sessionEnded, shortcutsRefused, windowScriptFailed };

} // namespace

// Test data travels in QVariants, which need the type declared. The macro specialises a Qt
// template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Refusal)

// What the Wayland backends refuse after start-up reaches the notice board with what to do,
// served by fake desktop services.
class TestPlatformChoice : public QObject
{
    Q_OBJECT

private:
    // One bus serves all rows; each row puts its own fakes on it and takes them down again.
    PrivateBus m_bus;

private Q_SLOTS:
    void initTestCase() { QVERIFY(!m_bus.address().isEmpty()); }

    void aLaterRefusalIsPosted_data()
    {
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("problem");
        QTest::newRow("consent to type denied at the portal's dialog")
            << Refusal::consentDenied << QStringLiteral("the permission to type was denied");
        QTest::newRow("remote-desktop session ended by the compositor")
            << Refusal::sessionEnded << QStringLiteral("The desktop ended Mirvane's remote-desktop session");
        QTest::newRow("shortcuts refused by the portal")
            << Refusal::shortcutsRefused << QStringLiteral("the desktop portal refused the global shortcuts");
        QTest::newRow("KWin's window script failed")
            << Refusal::windowScriptFailed << QStringLiteral("KWin's window script failed: TypeError");
    }
    void aLaterRefusalIsPosted()
    {
        QFETCH(Refusal, refusal);
        QFETCH(QString, problem);
        // Declared before the backends, so destroyed after them: no backend outlives the service
        // it talks to.
        FakeDesktopPortal portal(m_bus.address());
        FakeMutterRemoteDesktop mutter(m_bus.address());
        QVERIFY(portal.isServing() && mutter.isServing());
        PlatformNoticeBoard board;
        QSignalSpy posted(&board, &PlatformNoticeBoard::posted);

        // Held outside the switch because the notice may come only once the event loop runs below.
        // A backend local to its case would be gone by then.
        std::unique_ptr<KeyInjectorRemoteDesktop> keys;
        std::unique_ptr<EventTapsPortal> taps;
        std::unique_ptr<EventTap> tap;
        std::unique_ptr<FakeKWinScripting> kwin;
        std::unique_ptr<WorkspaceKWin> workspace;
        switch (refusal) {
        case Refusal::consentDenied:
            // The answer has to be in place before start() asks for consent. The board is attached
            // after start(), and the denial must still reach it.
            portal.setStartAnswer(1);
            keys = std::make_unique<KeyInjectorRemoteDesktop>(KeyInjectorRemoteDesktop::Route::portal, m_bus.client());
            keys->start();
            PlatformChoice::watch(*keys, board);
            break;
        case Refusal::sessionEnded:
            keys = std::make_unique<KeyInjectorRemoteDesktop>(KeyInjectorRemoteDesktop::Route::mutter, m_bus.client());
            keys->start();
            // The session must be open first, or this would test a failed start instead of a
            // session that was ended.
            QCOMPARE(keys->state(), KeyInjectorRemoteDesktop::State::ready);
            PlatformChoice::watch(*keys, board);
            mutter.closeSessions();
            break;
        case Refusal::shortcutsRefused:
            portal.setCreateAnswer(2);
            taps = std::make_unique<EventTapsPortal>(m_bus.client());
            // The backend must count as available even with the refusal lined up, so that the
            // refusal is met only after start-up.
            QVERIFY(taps->isAvailable());
            PlatformChoice::watch(*taps, board);
            tap = taps->create(
                {keyEventsMask, std::nullopt, true, KeyChord {VirtualKey::rightOption, 0, 0}}, [](const KeyEvent&) {});
            break;
        case Refusal::windowScriptFailed: {
            kwin = std::make_unique<FakeKWinScripting>(m_bus.address());
            // The workspace gets this same connection, so its unique bus name is where the fake
            // has to send the script's report.
            QDBusConnection bus = m_bus.client();
            workspace = std::make_unique<WorkspaceKWin>(bus, QStringList());
            QVERIFY(workspace->isAvailable());
            PlatformChoice::watch(*workspace, board);
            // The fake plays the script's part and calls the report object with the error text, of
            // which the row expects the start, "TypeError".
            kwin->callBack(bus.baseService(), QString::fromLatin1(WorkspaceKWin::reportPath),
                QStringLiteral("org.mirvane.KWinWindows"), QStringLiteral("scriptFailed"),
                {QStringLiteral("TypeError: Cannot call method 'connect' of undefined")});
            break;
        }
        }

        // Replies over the bus need the event loop, which this keeps running until the count is
        // one or the time is up.
        QTRY_COMPARE(posted.size(), 1);
        const auto notice = posted.first().first().value<PlatformNotice>();
        // Only a fragment has to match, so the wording around it may change; a failure prints the
        // whole text.
        QVERIFY2(notice.problem.contains(problem), qPrintable(notice.problem));
        QVERIFY(!notice.remedy.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "TestPlatformChoice.moc"
