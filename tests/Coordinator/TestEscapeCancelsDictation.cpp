/*
 * Presses Esc on fake event taps and follows it through the real shortcut setup into the real
 * coordinator. Each data row names the state in which the key is pressed; the test steers the
 * fakes so that the pipeline is there, compares the tap's enabled flag, presses, and then checks
 * state, log and pasted text. State changes travel from coordinator to setup, and a cancel comes
 * back from the setup through the fake host.
 */
#include "Coordinator/CoordinatorFixture.h"
#include "Input/HotkeySetup.h"
#include "Permissions/PermissionsManager.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/Log.h"

#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeDesktopSettings.h"
#include "Fakes/FakeEventTaps.h"
#include "Fakes/FakeMicrophonePermission.h"
#include "Fakes/FakeShortcutHost.h"

#include <QTemporaryDir>
#include <QTest>

// Esc as the user presses it, through the shortcut setup's Esc tap, against a real coordinator
// whose decode is slow: it cancels from the press to the paste, and only then.
class TestEscapeCancelsDictation : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        explicit Fixture(const QString& dir)
            : dictation(dir + QStringLiteral("/defaults.json"))
        {
            host.permissions = &permissions;
            host.accessibility = &accessibility;
            host.setup = &setup;
            // Captures this, as does the state callback below, so a Fixture must stay at one
            // address for its whole life.
            host.onCancel = [this] { dictation.coordinator.cancel(); };
            accessibility.trusted = true;
            // As the delegate does: every state change reaches the shortcut setup.
            dictation.coordinator.onStateChange = [this](DictationState state, DictationDestination) {
                dictation.note(CoordinatorFixture::stateName(state));
                setup.dictationStateChanged(state);
            };
            // Comes last in the wiring, so that the setup finds the host's pointers, the cancel
            // callback and the accessibility grant already in place.
            setup.setupHotkey();
        }
        // A pipeline still held there when a check failed must end before the coordinator.
        ~Fixture() { formatting.open(); }

        // Searches the taps afresh on each call and skips removed ones, so a replaced tap is not
        // mistaken for the current one. Returns null when no live tap swallows Esc; the test
        // checks for that once and dereferences the result directly afterwards.
        std::shared_ptr<FakeEventTaps::TapState> escapeTap() const
        {
            for (const auto& tap : taps.taps()) {
                if (!tap->removed && tap->request.swallowed && tap->request.swallowed->keyCode == VirtualKey::escape)
                    return tap;
            }
            return nullptr;
        }

        // Runs the pending main-thread work after the key events, so that a cancel posted there
        // has taken effect before the caller checks anything.
        void pressEscape()
        {
            taps.down(VirtualKey::escape, 0);
            taps.up(VirtualKey::escape, 0);
            dictation.main.runPending();
        }

        // Declared first: it outlives the coordinator's tasks.
        Gate formatting;
        CoordinatorFixture dictation;
        FakeEventTaps taps;
        FakeAccessibilityPermission accessibility;
        FakeMicrophonePermission microphone;
        FakeDesktopSettings settings;
        PermissionsManager permissions {
            accessibility, microphone, settings, dictation.main, dictation.clock, dictation.defaults};
        FakeShortcutHost host;
        // Built from references to the members above it, so it has to stay below them: members are
        // constructed in this order and destroyed in reverse.
        HotkeySetup setup {host, permissions, taps, dictation.main, dictation.clock, dictation.defaults};
    };

    // Declared before the fixtures, so the folder with their defaults files is removed after they
    // are destroyed.
    QTemporaryDir m_dir;
    int m_fixtures = 0;
    // Pipelines of cancelled dictations may still be finishing when a test ends.
    std::vector<std::unique_ptr<Fixture>> m_finished;

private Q_SLOTS:
    void escapeCancelsUpToThePaste_data()
    {
        QTest::addColumn<QString>("pressedIn");
        QTest::addColumn<bool>("cancels");
        QTest::addColumn<QString>("was");
        QTest::addColumn<QString>("ending");
        QTest::newRow("recording") << QStringLiteral("recording") << true << QStringLiteral("Recording…") << QString();
        QTest::newRow("transcribing, the decode running")
            << QStringLiteral("transcribing") << true << QStringLiteral("Transcribing…")
            << QStringLiteral("mirvane: ✕ cancelled — transcription stopped.");
        // The 11 characters are the length of "hello there", the text the test gives to the fake
        // transcriber; changing one means changing the other.
        QTest::newRow("formatting") << QStringLiteral("formatting") << true << QStringLiteral("Formatting…")
                                    << QStringLiteral("mirvane: ✕ cancelled — discarding transcript (11 chars).");
        QTest::newRow("after the paste") << QStringLiteral("idle") << false << QString() << QString();
    }

    void escapeCancelsUpToThePaste()
    {
        QFETCH(QString, pressedIn);
        QFETCH(bool, cancels);
        QFETCH(QString, was);
        QFETCH(QString, ending);
        LogCapture log;
        // Gives each row its own defaults path (the first uses the subfolder "1-"), so no settings
        // carry over. The unique_ptr keeps the fixture in place when the vector grows, which its
        // callbacks rely on.
        auto& f = *m_finished.emplace_back(
            std::make_unique<Fixture>(m_dir.filePath(QString::number(++m_fixtures)) + QStringLiteral("-")));
        CoordinatorFixture& d = f.dictation;
        d.transcriber.result.text = QStringLiteral("hello there");
        if (pressedIn == QLatin1String("transcribing"))
            d.transcriber.decodesUntilStopped = true;
        if (pressedIn == QLatin1String("formatting"))
            d.formatter.gate = &f.formatting;
        // The tap is already there while idle but disabled, so Esc is swallowed for dictation's
        // sake only while there is something to cancel.
        QVERIFY(f.escapeTap());
        QVERIFY(!f.escapeTap()->enabled);

        QVERIFY(d.record(DictationDestination::insert(), 8000));
        if (pressedIn != QLatin1String("recording"))
            d.coordinator.stop();
        if (pressedIn == QLatin1String("transcribing"))
            QVERIFY(d.main.runUntil([&] { return d.transcriber.transcribeCount() == 1; }));
        if (pressedIn == QLatin1String("formatting"))
            QVERIFY(d.main.runUntil([&] { return f.formatting.waiting() == 1; }));
        if (pressedIn == QLatin1String("idle"))
            QVERIFY(d.runUntilIdle());
        QCOMPARE(f.escapeTap()->enabled, cancels);

        f.pressEscape();
        QCOMPARE(f.host.calls.contains(QStringLiteral("cancel")), cancels);
        // In the formatting row the gate is still closed here, so idle must be reached without
        // waiting for the held formatter.
        QCOMPARE(d.coordinator.state(), DictationState::idle);
        QVERIFY(!f.escapeTap()->enabled);
        if (!cancels) {
            QCOMPARE(d.inserter.inserted(), QStringList {QStringLiteral("hello there")});
            QVERIFY(!log.contains(QStringLiteral("cancelled")));
            return;
        }
        QVERIFY(log.contains(QStringLiteral("mirvane: ✕ dictation cancelled (was %1) — result discarded.").arg(was)));
        // Releasing the gate after the cancel lets the held formatter deliver its result late; the
        // checks below then show that this result is discarded and not pasted.
        f.formatting.open();
        if (!ending.isEmpty())
            QVERIFY(d.main.runUntil([&] { return log.contains(ending); }));
        QVERIFY(d.inserter.inserted().isEmpty());
        QVERIFY(!d.takeEvents().contains(QStringLiteral("inserting")));
    }
};

QTEST_GUILESS_MAIN(TestEscapeCancelsDictation)
#include "TestEscapeCancelsDictation.moc"
