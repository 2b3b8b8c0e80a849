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

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

enum class Refusal { consentDenied, sessionEnded, shortcutsRefused, windowScriptFailed };

} // namespace

Q_DECLARE_METATYPE(Refusal)

// What the Wayland backends refuse after start-up reaches the notice board with what to do,
// served by fake desktop services.
class TestPlatformChoice : public QObject
{
    Q_OBJECT

private:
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
        FakeDesktopPortal portal(m_bus.address());
        FakeMutterRemoteDesktop mutter(m_bus.address());
        QVERIFY(portal.isServing() && mutter.isServing());
        PlatformNoticeBoard board;
        QSignalSpy posted(&board, &PlatformNoticeBoard::posted);

        std::unique_ptr<KeyInjectorRemoteDesktop> keys;
        std::unique_ptr<EventTapsPortal> taps;
        std::unique_ptr<EventTap> tap;
        std::unique_ptr<FakeKWinScripting> kwin;
        std::unique_ptr<WorkspaceKWin> workspace;
        switch (refusal) {
        case Refusal::consentDenied:
            portal.setStartAnswer(1);
            keys = std::make_unique<KeyInjectorRemoteDesktop>(KeyInjectorRemoteDesktop::Route::portal, m_bus.client());
            keys->start();
            PlatformChoice::watch(*keys, board);
            break;
        case Refusal::sessionEnded:
            keys = std::make_unique<KeyInjectorRemoteDesktop>(KeyInjectorRemoteDesktop::Route::mutter, m_bus.client());
            keys->start();
            QCOMPARE(keys->state(), KeyInjectorRemoteDesktop::State::ready);
            PlatformChoice::watch(*keys, board);
            mutter.closeSessions();
            break;
        case Refusal::shortcutsRefused:
            portal.setCreateAnswer(2);
            taps = std::make_unique<EventTapsPortal>(m_bus.client());
            QVERIFY(taps->isAvailable());
            PlatformChoice::watch(*taps, board);
            tap = taps->create(
                {keyEventsMask, std::nullopt, true, KeyChord {VirtualKey::rightOption, 0, 0}}, [](const KeyEvent&) {});
            break;
        case Refusal::windowScriptFailed: {
            kwin = std::make_unique<FakeKWinScripting>(m_bus.address());
            QDBusConnection bus = m_bus.client();
            workspace = std::make_unique<WorkspaceKWin>(bus, QStringList());
            QVERIFY(workspace->isAvailable());
            PlatformChoice::watch(*workspace, board);
            kwin->callBack(bus.baseService(), QString::fromLatin1(WorkspaceKWin::reportPath),
                QStringLiteral("org.mirvane.KWinWindows"), QStringLiteral("scriptFailed"),
                {QStringLiteral("TypeError: Cannot call method 'connect' of undefined")});
            break;
        }
        }

        QTRY_VERIFY(!posted.isEmpty() && posted.last().first().value<PlatformNotice>().problem.contains(problem));
        const auto notice = posted.last().first().value<PlatformNotice>();
        QVERIFY(!notice.remedy.isEmpty());
    }

    // The advice to install xdg-desktop-portal-kde only where it is missing; where it is there and
    // gives nothing, what to check.
    void refusedShortcutsSayWhatToCheck_data()
    {
        QTest::addColumn<bool>("kdeBackend");
        QTest::addColumn<QString>("remedy");
        QTest::newRow("KDE backend missing") << false << QStringLiteral("Install xdg-desktop-portal-kde");
        QTest::newRow("KDE backend installed but not served") << true << QStringLiteral("XDG_CURRENT_DESKTOP");
    }
    void refusedShortcutsSayWhatToCheck()
    {
        QFETCH(bool, kdeBackend);
        QFETCH(QString, remedy);
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("xdg-desktop-portal/portals"))));
        if (kdeBackend) {
            QFile backend(data.filePath(QStringLiteral("xdg-desktop-portal/portals/kde.portal")));
            QVERIFY(backend.open(QIODevice::WriteOnly));
        }
        const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_DIRS", data.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("home")).toUtf8());
        // The interface is missing: the portal serves no backend that has it.
        FakeDesktopPortal portal(m_bus.address(), false);
        EventTapsPortal taps(m_bus.client());
        PlatformNoticeBoard board;
        QSignalSpy posted(&board, &PlatformNoticeBoard::posted);
        QVERIFY(!taps.isAvailable());
        PlatformChoice::watch(taps, board);
        Q_EMIT taps.refused();
        qputenv("XDG_DATA_DIRS", dataDirs);
        qputenv("XDG_DATA_HOME", dataHome);
        QCOMPARE(posted.size(), 1);
        const auto notice = posted.first().first().value<PlatformNotice>();
        QVERIFY2(notice.remedy.contains(remedy), qPrintable(notice.remedy));
        QVERIFY(notice.problem.contains(QStringLiteral("the desktop portal offers no global shortcuts")));
    }

    // While the desktop asks the user whether Mirvane may type, a card says so and where; it is
    // withdrawn at the answer, here none within the bound, which a refusal card replaces.
    void theDesktopsQuestionIsShownUntilAnswered()
    {
        FakeDesktopPortal portal(m_bus.address());
        portal.leaveStartUnanswered();
        PlatformNoticeBoard board;
        QSignalSpy posted(&board, &PlatformNoticeBoard::posted);
        QSignalSpy withdrawn(&board, &PlatformNoticeBoard::withdrawn);
        KeyInjectorRemoteDesktop keys(KeyInjectorRemoteDesktop::Route::portal, m_bus.client(), 0);
        PlatformChoice::watch(keys, board);
        keys.start();
        QTRY_COMPARE(posted.size(), 2);
        const PlatformNotice question = PlatformChoice::consentAsked(0);
        QCOMPARE(posted[0].first().value<PlatformNotice>(), question);
        QVERIFY(question.problem.contains(QStringLiteral("Allow remote interaction")));
        QCOMPARE(withdrawn.size(), 1);
        QCOMPARE(withdrawn[0].first().value<PlatformNotice>(), question);
        QVERIFY(posted[1].first().value<PlatformNotice>().problem.contains(QStringLiteral("went unanswered")));
    }
};

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "TestPlatformChoice.moc"
