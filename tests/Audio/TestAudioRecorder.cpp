/*
 * Drives the recorder and the choice of input device against a fake capture, with a clock and a
 * main queue that are advanced by hand, so neither a microphone nor real waiting is needed. The
 * device list picks an id, the recorder opens the capture with it, the tests push blocks of
 * samples in, and a stop hands them back. Each start has a tag by which a later stop names its
 * recording. Fresh objects are built before each test and row, while the temporary folder and the
 * clock are shared by them all.
 */
#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Audio/AudioSettingsKeys.h"
#include "Audio/RecorderError.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/FakeRecordingListener.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <numbers>

namespace {

// The last value is the number of input channels; a device with 0 there is left out of the list of
// choices.
const AudioDeviceInfo kBuiltIn {QStringLiteral("alsa_input.builtin"), QStringLiteral("Built-in Microphone"), 2};
const AudioDeviceInfo kHeadset {QStringLiteral("bluez_input.headset"), QStringLiteral("Headset"), 1};

// A 440 Hz tone. At 48 kHz one period is about 109 frames, so a block of 512 holds more than four
// and its RMS comes close to 0.707 times the amplitude.
std::vector<float> sine(double rate, double amplitude, int frames)
{
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[std::size_t(i)] = float(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate));
    return out;
}

} // namespace

class TestAudioRecorder : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; init() puts a settings file for each test function into it.
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<FakeAudioCapture> m_capture;
    std::unique_ptr<ManualMainQueue> m_main;
    // Not rebuilt by init(), so its time carries on from test to test. The tests rely on how far
    // it is advanced, not on its reading.
    ManualClock m_clock;
    std::unique_ptr<AudioInputDevices> m_devices;
    std::unique_ptr<AudioRecorder> m_recorder;

private Q_SLOTS:
    // Qt Test calls this before each test and each data row. The order follows the references: the
    // device list needs the capture and the settings, and the recorder needs the device list.
    void init()
    {
        // The file is named after the function, not the row, so the rows of one test share their
        // settings; cleanup() has to clear them.
        m_defaults = std::make_unique<UserDefaults>(
            m_dir.filePath(QStringLiteral("defaults-%1.json").arg(QTest::currentTestFunction())));
        m_capture = std::make_unique<FakeAudioCapture>();
        m_capture->devices = {kBuiltIn, kHeadset};
        m_capture->defaultDevice = kBuiltIn;
        m_main = std::make_unique<ManualMainQueue>();
        m_devices = std::make_unique<AudioInputDevices>(*m_capture, *m_defaults);
        m_recorder = std::make_unique<AudioRecorder>(*m_capture, *m_devices, *m_main, m_clock);
    }

    // The recorder goes before the device list it refers to. Both must be gone before the next
    // init(), which replaces the capture they were given.
    void cleanup()
    {
        m_recorder.reset();
        m_devices.reset();
        m_defaults->remove(AudioSettingsKeys::inputDeviceUID);
        m_defaults->remove(AudioSettingsKeys::inputDeviceName);
    }

    void availableLeavesOutDevicesWithoutInputOrName()
    {
        // Speakers has a name but no input, and the nameless device has an input but no name, so
        // each rule is tried by itself. The comparison also fixes the order of the list.
        m_capture->devices = {kBuiltIn, {QStringLiteral("output.only"), QStringLiteral("Speakers"), 0},
            {QStringLiteral("nameless"), QString(), 1}, kHeadset};
        const QList<AudioInputDevices::Device> expected {
            {kBuiltIn.id, kBuiltIn.description}, {kHeadset.id, kHeadset.description}};
        QCOMPARE(m_devices->available(), expected);
        QCOMPARE(m_devices->systemDefault()->uid, kBuiltIn.id);
        m_capture->defaultDevice.reset();
        QVERIFY(!m_devices->systemDefault());
    }

    void startPicksDevice_data()
    {
        QTest::addColumn<QString>("storedUID");
        QTest::addColumn<QString>("openedDevice");
        QTest::newRow("no choice: system default") << QString() << kBuiltIn.id;
        QTest::newRow("connected choice") << kHeadset.id << kHeadset.id;
        // The stored id isn't among the connected devices, so the start falls back to the default
        // instead of failing.
        QTest::newRow("choice not connected: system default") << QStringLiteral("usb.gone") << kBuiltIn.id;
        QTest::newRow("default-device aggregate is no choice")
            << QStringLiteral("CADefaultDeviceAggregate-1234-0") << kBuiltIn.id;
    }

    void startPicksDevice()
    {
        QFETCH(QString, storedUID);
        QFETCH(QString, openedDevice);
        // An empty id means that the key is left out altogether, which is the state before the
        // user has chosen anything.
        if (!storedUID.isEmpty())
            m_defaults->setString(AudioSettingsKeys::inputDeviceUID, storedUID);
        m_recorder->start();
        QCOMPARE(m_capture->startedDevices(), QStringList {openedDevice});
        // Falling back must not overwrite the choice: "usb.gone" stays stored although the
        // built-in microphone was opened.
        if (!storedUID.isEmpty())
            QCOMPARE(m_defaults->string(AudioSettingsKeys::inputDeviceUID).value, storedUID);
    }

    void selectStoresAndClearsTheChoice()
    {
        m_devices->select(kHeadset.id, kHeadset.description);
        QCOMPARE(m_devices->selectedUID(), kHeadset.id);
        QCOMPARE(m_defaults->string(AudioSettingsKeys::inputDeviceName).value, kHeadset.description);
        // Choosing a device without giving a name must also remove the old name, or the headset's
        // name would stay beside the id of the built-in microphone.
        m_devices->select(kBuiltIn.id, std::nullopt);
        QCOMPARE(m_devices->selectedUID(), kBuiltIn.id);
        QVERIFY(!m_defaults->contains(AudioSettingsKeys::inputDeviceName));
        m_devices->select(std::nullopt, std::nullopt);
        QVERIFY(!m_defaults->contains(AudioSettingsKeys::inputDeviceUID));
        QVERIFY(!m_defaults->contains(AudioSettingsKeys::inputDeviceName));
    }

    void startFailures_data()
    {
        // The enums travel as plain integers, and -1 means that the capture itself reports no
        // error.
        QTest::addColumn<bool>("noDevice");
        QTest::addColumn<int>("captureError");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("logged");
        QTest::newRow("no device at all") << true << -1 << int(RecorderError::Kind::noInputDevice) << false;
        QTest::newRow("device vanished before opening")
            << false << int(AudioCaptureError::deviceNotFound) << int(RecorderError::Kind::noInputDevice) << false;
        QTest::newRow("format unusable") << false << int(AudioCaptureError::formatUnusable)
                                         << int(RecorderError::Kind::converterUnavailable) << false;
        QTest::newRow("stream refused") << false << int(AudioCaptureError::startFailed)
                                        << int(RecorderError::Kind::engineStartFailed) << true;
    }

    void startFailures()
    {
        QFETCH(bool, noDevice);
        QFETCH(int, captureError);
        QFETCH(int, kind);
        QFETCH(bool, logged);
        LogCapture log;
        // The two devices stay listed and only the default is taken away. With no stored choice
        // the recorder must report that there is no input, not pick some other device from the
        // list.
        if (noDevice)
            m_capture->defaultDevice.reset();
        if (captureError >= 0)
            m_capture->nextStart = {AudioCaptureError(captureError), QStringLiteral("QAudio error 1"), 0, 0};
        try {
            // The start runs asynchronously, so its error is kept in the future and thrown here by
            // get().
            m_recorder->startAsync().started.get();
            QFAIL("the start should have failed");
        } catch (const RecorderError& error) {
            QCOMPARE(int(error.kind()), kind);
            QVERIFY(!error.description().isEmpty());
        }
        // The three rows with a capture error all carry the same detail text, yet only the refused
        // stream may write it to the log.
        QCOMPARE(log.contains(QStringLiteral("mirvane: microphone setup failed (QAudio error 1)")), logged);
        QVERIFY(!m_capture->isOpen());
        QCOMPARE(m_recorder->capturedSampleCount(), 0);

        // The recorder can start again once the device is back.
        m_capture->defaultDevice = kBuiltIn;
        // No error, then the rate and channel count of the opened stream. This replaces the
        // failing answer set above.
        m_capture->nextStart = {std::nullopt, {}, 16000.0, 1};
        m_recorder->start();
        QVERIFY(m_capture->isOpen());
    }

    // The sound server restarts during a recording: what came before it went is kept, starts
    // fail while it is away, and the first start after it is back records again.
    void soundServerGoesAwayAndComesBack()
    {
        m_recorder->start();
        QVERIFY(m_capture->deliver({0.1f, 0.2f}));
        // The devices vanish while the stream is still open, so the stop that follows has to
        // return what was already captured without looking for a device.
        m_capture->devices.clear();
        m_capture->defaultDevice.reset();
        m_capture->nextStart = {AudioCaptureError::startFailed, QStringLiteral("no sound server"), 0, 0};
        QCOMPARE(m_recorder->stop(), (AudioSamples {0.1f, 0.2f}));
        QVERIFY_THROWS_EXCEPTION(RecorderError, m_recorder->start());

        m_capture->devices = {kBuiltIn};
        m_capture->defaultDevice = kBuiltIn;
        m_capture->nextStart = {std::nullopt, {}, 16000.0, 1};
        m_recorder->start();
        QVERIFY(m_capture->deliver({0.3f}));
        // Just the new sample comes back, so nothing of the recording before the outage is left
        // over.
        QCOMPARE(m_recorder->stop(), (AudioSamples {0.3f}));
        QVERIFY(!m_capture->isOpen());
    }

    void stopHandsOverTheSamplesOnce()
    {
        // A stop with no recording running gives an empty result and does not open the capture.
        QVERIFY(m_recorder->stop().empty());
        QCOMPARE(m_capture->startedDevices().size(), 0);

        m_recorder->start();
        QVERIFY(m_capture->deliver({0.1f, 0.2f}));
        QVERIFY(m_capture->deliver({0.3f}));
        QCOMPARE(m_recorder->capturedSampleCount(), 3);
        QCOMPARE(m_recorder->stop(), (AudioSamples {0.1f, 0.2f, 0.3f}));
        QVERIFY(!m_capture->isOpen());
        // The first stop took the samples with it, so a second one finds none.
        QVERIFY(m_recorder->stop().empty());

        // A new recording starts empty.
        m_recorder->start();
        QCOMPARE(m_recorder->capturedSampleCount(), 0);
    }

    // The first audio of each recording is logged, so that whoever speaks into a fresh stream
    // (the desktop tests, a user reading the log) knows from when on the sound is kept.
    void theFirstAudioOfEachRecordingIsLoggedOnce()
    {
        const QString line = QStringLiteral("mirvane: 🎙 first audio of the recording arrived");
        LogCapture log;
        m_recorder->start();
        // A block without samples is not audio yet and must not use up the line that is logged
        // once per recording.
        QVERIFY(m_capture->deliver({}));
        QCOMPARE(log.lines().count(line), 0);
        QVERIFY(m_capture->deliver({0.1f}));
        QVERIFY(m_capture->deliver({0.2f}));
        QCOMPARE(log.lines().count(line), 1);
        m_recorder->stop();
        // A late block of the old recording must neither log the line again nor stand in for the
        // first audio of the next one.
        m_capture->deliverAfterStop({0.3f});
        m_recorder->start();
        // Still 1: the start by itself logs nothing, the line waits for sound.
        QCOMPARE(log.lines().count(line), 1);
        QVERIFY(m_capture->deliver({0.4f}));
        QCOMPARE(log.lines().count(line), 2);
    }

    void blockArrivingAfterTheStopIsNotCounted()
    {
        m_recorder->start();
        QVERIFY(m_capture->deliver({0.1f}));
        QCOMPARE(m_recorder->stop(), AudioSamples {0.1f});
        // A quick tap asks for the count before its own start has reached the device.
        m_capture->deliverAfterStop(std::vector<float>(8000, 0.2f));
        QCOMPARE(m_recorder->capturedSampleCount(), 0);
        QVERIFY(m_recorder->stop().empty());
    }

    void levelFollowsRms_data()
    {
        // The rows fit (dBFS + 50) / 40, held between 0 and 1, where dBFS is 20 times the base-10
        // logarithm of the RMS. For 0.01 that is -40 dBFS, so 10 / 40 = 0.25. The full-scale sine,
        // at -3 dBFS, would give 1.175 and is held at 1.
        QTest::addColumn<float>("rms");
        QTest::addColumn<float>("level");
        QTest::newRow("full-scale sine") << 0.7071f << 1.0f;
        QTest::newRow("-10 dBFS") << 0.3162f << 1.0f;
        QTest::newRow("-40 dBFS") << 0.01f << 0.25f;
        QTest::newRow("-50 dBFS") << 0.003162f << 0.0f;
        QTest::newRow("silence") << 0.0f << 0.0f;
    }

    void levelFollowsRms()
    {
        QFETCH(float, rms);
        QFETCH(float, level);
        // The RMS values in the rows are rounded, so the result may be off by a little: 0.3162
        // lies just below -10 dBFS.
        QVERIFY(std::abs(AudioRecorder::levelForRms(rms) - level) < 1e-3f);
    }

    void levelIsPublishedPerWindowOfDeviceAudio()
    {
        QList<float> levels;
        m_recorder->onLevel = [&](float level) { levels << level; };
        m_capture->nextStart = {std::nullopt, {}, 48000.0, 2};
        m_recorder->start();

        // 0.085 s at 48 kHz is 4080 frames: seven 512-frame blocks are not enough, eight are.
        const std::vector<float> loud = sine(48000.0, 1.0, 512);
        // 512 frames at 48 kHz shrink to a third at 16 kHz, 170.67 rounded up to 171. They are
        // silent on purpose: a level taken from them would be 0 instead of 1.
        const std::vector<float> converted(171, 0.0f);
        for (int block = 0; block < 7; ++block)
            m_capture->deliverDeviceAudio(loud, converted);
        // Levels are passed on through the main queue, so it has to be run before an empty list
        // proves anything.
        m_main->runPending();
        QVERIFY(levels.isEmpty());
        m_capture->deliverDeviceAudio(loud, converted);
        m_main->runPending();
        QCOMPARE(levels.size(), 1);
        QVERIFY(std::abs(levels[0] - 1.0f) < 1e-3f);

        // 4096 frames are more than the 4080 of one window, so this single block is enough for the
        // second level.
        const std::vector<float> silence(4096, 0.0f);
        m_capture->deliverDeviceAudio(silence, converted);
        m_main->runPending();
        QCOMPARE(levels.size(), 2);
        // Exactly 0 means that no loud frame from the first window is counted in the second.
        QCOMPARE(levels[1], 0.0f);
        // The level comes from the device audio; the samples kept are the converted ones.
        QCOMPARE(m_recorder->capturedSampleCount(), 9 * 171);
    }

    // 20 blocks of 1024 samples are 1.28 s at 16 kHz, enough for many windows. Without a listener
    // none of them may put work on the main queue.
    void noLevelWorkWithoutListener()
    {
        m_recorder->start();
        for (int block = 0; block < 20; ++block)
            m_capture->deliver(sine(16000.0, 1.0, 1024));
        QCOMPARE(m_main->pendingCount(), 0);
    }

    void lateStopLeavesTheNextRecordingAlone()
    {
        // This start is not waited for. Its tag is kept so that it can be stopped after the second
        // start has replaced it.
        const AudioRecorder::PendingStart first = m_recorder->startAsync();
        m_recorder->startAsync().started.get();
        QVERIFY(m_capture->deliver({0.5f, 0.5f}));
        // The second start closed the first stream before opening its own.
        QCOMPARE(m_capture->startedDevices().size(), 2);
        QCOMPARE(m_capture->stopCount(), 1);

        // The tag belongs to a recording that is already over, so the stop returns nothing and
        // leaves the running stream and its two samples alone.
        QVERIFY(m_recorder->stopAsync(first.tag).get().empty());
        QVERIFY(m_capture->isOpen());
        QCOMPARE(m_recorder->capturedSampleCount(), 2);
    }

    void tailKeepsRecordingUntilItEnds()
    {
        const AudioRecorder::PendingStart started = m_recorder->startAsync();
        started.started.wait();
        QVERIFY(m_capture->deliver({0.1f}));
        // With a tail of 0 the stop does not wait on the clock, so it can be called straight from
        // the test's thread.
        QCOMPARE(m_recorder->stop(0.0, started.tag), (AudioSamples {0.1f}));

        const AudioRecorder::PendingStart again = m_recorder->startAsync();
        again.started.wait();
        TaskScope tasks;
        // The tail runs on the recorder's clock: the stream stays open until the clock passes it.
        Task<AudioSamples> stopping
            = Task<AudioSamples>::start(tasks, [&] { return m_recorder->stop(0.25, again.tag); });
        // The task must be asleep on the clock before the time is moved; otherwise the tail would
        // begin after the advance and end too late.
        QVERIFY(m_clock.waitForSleepers());
        QVERIFY(m_capture->deliver({0.2f}));
        // 0.2 s of the 0.25 s have passed, so the next block still belongs to the recording. The
        // later 0.05 s completes the tail.
        m_clock.advance(0.2);
        QVERIFY(m_capture->deliver({0.3f}));
        QVERIFY(m_capture->isOpen());
        m_clock.advance(0.05);
        QCOMPARE(stopping.wait(), (AudioSamples {0.2f, 0.3f}));
        QVERIFY(!m_capture->isOpen());

        // A long tail, ended early by cancelling the waiting task: the stop still follows and
        // the audio of the tail is part of the recording.
        const AudioRecorder::PendingStart third = m_recorder->startAsync();
        third.started.wait();
        Task<AudioSamples> cancelled
            = Task<AudioSamples>::start(tasks, [&] { return m_recorder->stop(60.0, third.tag); });
        QVERIFY(m_clock.waitForSleepers());
        QVERIFY(m_capture->deliver({0.4f}));
        QVERIFY(m_capture->isOpen());
        // The clock has not moved since this task fell asleep, so only the cancelling can end its
        // 60 s.
        cancelled.cancel();
        QCOMPARE(cancelled.wait(), (AudioSamples {0.4f}));
        QVERIFY(!m_capture->isOpen());
    }

    void listenerHearsEachRecording_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QStringList>("events");
        // The numbers are the sizes of the two blocks delivered, so the listener gets each block
        // as it comes and not one joined recording.
        const QStringList heard {QStringLiteral("began"), QStringLiteral("heard 2"), QStringLiteral("heard 1")};
        QTest::newRow("stopped to be transcribed") << "tail" << (heard + QStringList {"ended kept"});
        QTest::newRow("stopped to be discarded") << "discard" << (heard + QStringList {"ended discarded"});
        // The old recording is reported as ended before the new one begins, so a listener never
        // has two open at once.
        QTest::newRow("replaced by the next recording")
            << "restart" << (heard + QStringList {"ended discarded", "began"});
        QTest::newRow("recorder gone") << "destroy" << (heard + QStringList {"ended discarded"});
    }

    void listenerHearsEachRecording()
    {
        QFETCH(QString, ending);
        QFETCH(QStringList, events);
        // Must be a shared pointer, since the recorder keeps just a weak one; this variable is
        // what keeps the listener alive.
        auto listener = std::make_shared<FakeRecordingListener>();
        m_recorder->setListener(listener);
        AudioRecorder::PendingStart started = m_recorder->startAsync();
        started.started.get();
        QVERIFY(m_capture->deliver({0.1f, 0.2f}));
        QVERIFY(m_capture->deliver({0.3f}));
        // The listener is told "kept" or "discarded" by the way of stopping, not by the result:
        // stopAsync() hands back the same three samples although it ends as discarded.
        if (ending == QLatin1String("tail"))
            QCOMPARE(m_recorder->stop(0.0, started.tag).size(), 3);
        else if (ending == QLatin1String("discard"))
            QCOMPARE(m_recorder->stopAsync(started.tag).get().size(), 3);
        else if (ending == QLatin1String("restart"))
            m_recorder->start();
        else
            m_recorder.reset();
        // In the last row the recorder is already destroyed here. The listener outlives it, and
        // the second reset in cleanup() then does nothing.
        QCOMPARE(listener->events(), events);
    }

    void listenerHearsNothingOfAStartThatFailsOrAfterItIsGone()
    {
        auto listener = std::make_shared<FakeRecordingListener>();
        m_recorder->setListener(listener);
        m_capture->devices.clear();
        m_capture->defaultDevice.reset();
        // Without a device the start fails before there is a recording, so the listener hears
        // nothing.
        QVERIFY_THROWS_EXCEPTION(RecorderError, m_recorder->start());
        QVERIFY(listener->events().isEmpty());

        m_capture->devices = {kBuiltIn};
        m_capture->defaultDevice = kBuiltIn;
        m_capture->nextStart = AudioCaptureStart {AudioCaptureError::startFailed, QStringLiteral("busy"), 0.0, 0};
        QVERIFY_THROWS_EXCEPTION(RecorderError, m_recorder->start());
        // Here a device was found but the stream was refused. The beginning had already been
        // announced, so it must be closed by a matching end.
        QCOMPARE(listener->events(), (QStringList {"began", "ended discarded"}));

        // Held weakly: a listener that is gone is not called.
        m_capture->nextStart = AudioCaptureStart {std::nullopt, {}, 16000.0, 1};
        std::weak_ptr<FakeRecordingListener> watch = listener;
        listener.reset();
        // Proves that the test held the last strong reference, so the recorder does not keep the
        // listener alive.
        QVERIFY(watch.expired());
        m_recorder->start();
        QVERIFY(m_capture->deliver({0.1f}));
        QCOMPARE(m_recorder->stop(), (AudioSamples {0.1f}));
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestAudioRecorder)
#include "TestAudioRecorder.moc"
