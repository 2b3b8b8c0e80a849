/*
 * Drives a permissions manager with fakes in place of the desktop, and with a clock and main queue
 * moved by hand, so timed rechecks and queued answers run just when a test lets them. The
 * accessibility tests announce changes and compare the recorded phases, while the microphone tests
 * hold the prompt open and answer it later. Each test builds its own Fixture, so no state passes
 * from one to the next.
 */
#include "Permissions/PermissionsManager.h"
#include "Permissions/PermissionsSettingsKeys.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeDesktopSettings.h"
#include "Fakes/FakeMicrophonePermission.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using Phase = PermissionsManager::AccessibilityChangePhase;

// The order of the members matters: they are constructed from top to bottom and destroyed in
// reverse. The defaults need the folder, and the manager needs everything above it, so it is built
// after those objects and goes before them.
struct Fixture
{
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("defaults.json"))};
    ManualMainQueue queue;
    ManualClock clock;
    FakeAccessibilityPermission accessibility;
    FakeMicrophonePermission microphone;
    FakeDesktopSettings settings;
    std::unique_ptr<PermissionsManager> manager
        = std::make_unique<PermissionsManager>(accessibility, microphone, settings, queue, clock, defaults);
    std::vector<Phase> phases;

    void observe()
    {
        manager->observeAccessibilityChanges([this](Phase phase) { phases.push_back(phase); });
    }
    // The clock moves before the queue, so work that the queue runs in this step already reads the
    // time at the step's end.
    void advance(double seconds)
    {
        clock.advance(seconds);
        queue.advance(seconds);
    }
};

} // namespace

class TestPermissionsManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changeIsAnnouncedThenRechecked()
    {
        LogCapture log;
        Fixture f;
        f.observe();
        f.accessibility.announce();
        QCOMPARE(f.phases, std::vector<Phase> {Phase::broadcast()});
        QVERIFY(log.contains(QStringLiteral("🔔 accessibility changed (AT-SPI enabled at the instant=false)")));
        // Set after the broadcast and before any recheck, so the broadcast logs false and the
        // rechecks log true.
        f.accessibility.trusted = true;
        f.advance(2.0);
        QCOMPARE(f.phases,
            (std::vector<Phase> {Phase::broadcast(), Phase::recheck(0.15), Phase::recheck(0.5), Phase::recheck(2.0)}));
        QVERIFY(log.contains(QStringLiteral("🔔 recheck +0.15s — AT-SPI enabled=true")));
        QVERIFY(log.contains(QStringLiteral("🔔 recheck +2.0s — AT-SPI enabled=true")));
    }

    void laterChangeCancelsPendingRechecks()
    {
        Fixture f;
        f.observe();
        f.accessibility.announce();
        // At 0.3 s the first change has had its 0.15 s recheck, while those at 0.5 s and 2.0 s are
        // still pending.
        f.advance(0.3);
        // Too soon after the first to count at once: taken at the end of the interval, and the
        // first one's later rechecks never run.
        f.accessibility.announce();
        f.accessibility.announce();
        // Reaches 1.05 s, just past the one-second interval. The first change's 0.5 s recheck
        // would fall due before the held broadcast, so its absence below shows that the new
        // announcement itself cancels the pending rechecks.
        f.advance(0.75);
        f.advance(2.0);
        QCOMPARE(f.phases,
            (std::vector<Phase> {Phase::broadcast(), Phase::recheck(0.15), Phase::broadcast(), Phase::recheck(0.15),
                Phase::recheck(0.5), Phase::recheck(2.0)}));
    }

    void burstOfChangesCountsOncePerInterval()
    {
        Fixture f;
        f.observe();
        // Announcements fall at 0, 0.05 and so on up to 2.45 s, which gives broadcasts at about 0,
        // 1, 2 and 3 s.
        for (int i = 0; i < 50; ++i) {
            f.accessibility.announce();
            f.advance(0.05);
        }
        // Long enough for the held last change and for its final recheck, two seconds after that.
        f.advance(5.0);
        int broadcasts = 0;
        for (const Phase& phase : f.phases)
            broadcasts += phase.kind == Phase::Kind::broadcast ? 1 : 0;
        // 2.5 s of announcements: one per second at most, and the last one is not lost.
        QCOMPARE(broadcasts, 4);
        QCOMPARE(f.phases.back(), Phase::recheck(2.0));
    }

    void accessibilityRequest()
    {
        Fixture f;
        f.manager->requestAccessibility();
        QCOMPARE(f.accessibility.prompts, 1);
        QVERIFY(f.defaults.boolean(PermissionsSettingsKeys::didPromptAccessibility).valueOr(false));
        QVERIFY(f.settings.opened.isEmpty());

        // Still not trusted, but already prompted once: this request opens the settings page and
        // leaves the prompt count at one.
        f.manager->requestAccessibility();
        QCOMPARE(f.accessibility.prompts, 1);
        QCOMPARE(f.settings.opened, QStringList {QStringLiteral("Privacy_Accessibility")});

        // Once trust is there, a request updates accessibilityGranted and neither prompts nor
        // opens the settings again.
        f.accessibility.trusted = true;
        f.manager->requestAccessibility();
        QVERIFY(f.manager->accessibilityGranted);
        QCOMPARE(f.accessibility.prompts, 1);
        QCOMPARE(f.settings.opened.size(), 1);
    }

    void settingsHelpWhenNoPanelIsKnown()
    {
        Fixture f;
        QString help;
        f.manager->onSettingsHelp = [&](const QString& text) { help = text; };
        f.manager->openSettings(QStringLiteral("Privacy_Microphone"));
        QVERIFY(help.isEmpty());
        // With no panel known, the manager hands a help text to onSettingsHelp. The call before
        // this one had a known panel and gave no text.
        f.settings.known = false;
        f.manager->openSettings(QStringLiteral("Privacy_Accessibility"));
        QVERIFY(help.contains(QStringLiteral("accessibility settings")));
    }

    void microphoneRequestsShareOnePrompt()
    {
        LogCapture log;
        Fixture f;
        // The numbers tell who was answered and how: 1 and 2 are the first and second callback
        // when granted, 10 and 20 the same two when refused.
        QList<int> answers;
        f.manager->requestMicrophone([&](bool granted) { answers << (granted ? 1 : 10); });
        f.manager->requestMicrophone([&](bool granted) { answers << (granted ? 2 : 20); });
        QCOMPARE(f.microphone.pending.size(), size_t(1));
        QVERIFY(f.manager->microphoneRequestInFlight());
        QVERIFY(log.contains(
            QStringLiteral("🎤 mic request — pre-status=0 location=") + toString(currentInstallLocation())));
        f.microphone.answer(true);
        QVERIFY(answers.isEmpty()); // answered on the main queue
        // Running the queue answers both callbacks in the order of their requests, and after it
        // the request no longer counts as in flight.
        f.queue.runPending();
        QCOMPARE(answers, (QList<int> {1, 2}));
        QVERIFY(f.manager->microphoneGranted);
        QVERIFY(!f.manager->microphoneRequestInFlight());
        QVERIFY(log.contains(QStringLiteral("🎤 mic requestAccess → granted=true post-status=3")));
    }

    void microphoneAnswerAfterTheManagerWent()
    {
        Fixture f;
        QList<int> answers;
        f.manager->requestMicrophone([&](bool granted) { answers << (granted ? 1 : 10); });
        f.manager->requestMicrophone([&](bool granted) { answers << (granted ? 2 : 20); });
        // The manager goes while the prompt is still open. The refusal then reaches the first
        // callback, giving 10, but not the second, which had only joined that request, so there is
        // no 20.
        f.manager.reset();
        f.microphone.answer(false);
        f.queue.runPending();
        QCOMPARE(answers, QList<int> {10});
    }

    void microphoneAlreadyDecided()
    {
        Fixture f;
        bool called = false;
        f.microphone.authorization = MicrophoneAuthorization::authorized;
        f.manager->requestMicrophone([&](bool) { called = true; });
        // The queue is never run in this test, so a decided status must be answered before
        // requestMicrophone() returns.
        QVERIFY(called);
        QVERIFY(f.manager->microphoneGranted);
        QVERIFY(f.settings.opened.isEmpty());

        called = false;
        f.microphone.authorization = MicrophoneAuthorization::denied;
        f.manager->requestMicrophone([&](bool) { called = true; });
        QVERIFY(called);
        QVERIFY(!f.manager->microphoneGranted);
        QVERIFY(f.microphone.pending.empty());
        // A denial also opens the microphone settings page, which the grant above did not.
        QCOMPARE(f.settings.opened, QStringList {QStringLiteral("Privacy_Microphone")});
    }
};

QTEST_GUILESS_MAIN(TestPermissionsManager)
#include "TestPermissionsManager.moc"
