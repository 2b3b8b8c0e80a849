#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Audio/RecorderError.h"
#include "Platform/AudioDevice/AudioCapturePulse.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString kVirtualMic = QStringLiteral("virtmic");
const QString kVanishingMic = QStringLiteral("mirvane_vanishing_mic");

// Its output, or nothing when it failed.
std::optional<QString> pactl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool listed(const QList<AudioInputDevices::Device>& devices, const QString& uid)
{
    return std::any_of(devices.begin(), devices.end(), [&](const auto& device) { return device.uid == uid; });
}

// Highest normalized correlation of `reference` with any stretch of `recorded`.
double bestCorrelation(const std::vector<float>& recorded, const std::vector<float>& reference)
{
    if (recorded.size() < reference.size())
        return 0.0;
    double referenceEnergy = 0;
    for (float value : reference)
        referenceEnergy += double(value) * value;
    double best = 0;
    for (std::size_t lag = 0; lag + reference.size() <= recorded.size(); ++lag) {
        double dot = 0, energy = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            dot += double(recorded[lag + i]) * reference[i];
            energy += double(recorded[lag + i]) * recorded[lag + i];
        }
        if (energy > 0)
            best = std::max(best, dot / std::sqrt(energy * referenceEnergy));
    }
    return best;
}

struct NullSink final : AudioCaptureSink
{
    void captured(const AudioCaptureBlock&) override { }
    void captureLost(const QString&) override { }
};

// A sound server of the test's own, with one virtual microphone, that can go away and come back
// while the program runs; the program is pointed at it through PULSE_SERVER.
class PrivateSoundServer
{
public:
    PrivateSoundServer()
        : m_socket(m_dir.filePath(QStringLiteral("native")))
        , m_previousServer(qgetenv("PULSE_SERVER"))
    {
        QFile config(m_dir.filePath(QStringLiteral("server.pa")));
        if (config.open(QIODevice::WriteOnly))
            config.write(QStringLiteral("load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                                        "load-module module-null-sink sink_name=restart_sink rate=16000 channels=1\n"
                                        "load-module module-remap-source master=restart_sink.monitor "
                                        "source_name=restart_mic\n"
                                        "set-default-source restart_mic\n")
                             .arg(m_socket)
                             .toUtf8());
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toUtf8());
    }

    ~PrivateSoundServer()
    {
        stop();
        qputenv("PULSE_SERVER", m_previousServer);
    }

    void start()
    {
        // Its own runtime folder and no session bus, so that it meets the session's server
        // neither there nor on the bus, where only one may take the server's name.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.remove(QStringLiteral("DISPLAY"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("-F"), m_dir.filePath(QStringLiteral("server.pa")),
                QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-level=error")});
        m_process.waitForStarted();
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QTemporaryDir m_dir;
    QString m_socket;
    QByteArray m_previousServer;
    QProcess m_process;
};

} // namespace

class TestAudioCapturePulse : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<AudioCapturePulse> m_capture;
    std::unique_ptr<QtMainQueue> m_main;
    std::unique_ptr<AudioInputDevices> m_devices;
    std::unique_ptr<AudioRecorder> m_recorder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(qEnvironmentVariableIsSet("MIRVANE_TEST_MIC_SINK"), "run inside the desktop session");
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        m_capture = std::make_unique<AudioCapturePulse>();
        m_main = std::make_unique<QtMainQueue>();
        m_devices = std::make_unique<AudioInputDevices>(*m_capture, *m_defaults);
        m_recorder = std::make_unique<AudioRecorder>(*m_capture, *m_devices, *m_main, Clock::system());
    }

    void cleanupTestCase()
    {
        m_recorder.reset();
        m_capture.reset();
    }

    void listsTheVirtualMicrophoneAsDefault()
    {
        QTRY_VERIFY_WITH_TIMEOUT(listed(m_devices->available(), kVirtualMic), 10000);
        const auto devices = m_devices->available();
        const auto mic
            = std::find_if(devices.begin(), devices.end(), [](const auto& d) { return d.uid == kVirtualMic; });
        QCOMPARE(mic->name, QStringLiteral("MirvaneVirtualMic"));
        for (const auto& device : devices)
            QVERIFY2(!device.uid.endsWith(QStringLiteral(".monitor")), qPrintable(device.uid));
        const auto fallback = m_devices->systemDefault();
        QVERIFY(fallback);
        QCOMPARE(fallback->uid, kVirtualMic);
    }

    void recordsWhatIsPlayedIntoTheMicrophone()
    {
        float loudest = 0.0f;
        m_recorder->onLevel = [&](float level) { loudest = std::max(loudest, level); };

        // Two seconds of noise at -10 dBFS rms: any wrong rate, channel mix or dropped block
        // breaks the correlation.
        std::vector<float> reference(32000);
        QByteArray raw;
        QRandomGenerator random(42);
        for (float& value : reference) {
            const auto sample = qint16(random.bounded(-18000, 18000));
            value = float(sample) / 32768.0f;
            raw.append(reinterpret_cast<const char*>(&sample), sizeof sample);
        }
        QFile file(m_dir.filePath(QStringLiteral("noise.raw")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(raw);
        file.close();

        m_recorder->start();
        // The virtual source delivers silence while nothing plays; wait until audio flows.
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->capturedSampleCount() > 1600, 10000);
        const qsizetype beforePlaying = m_recorder->capturedSampleCount();

        QProcess player;
        player.start(QStringLiteral("pacat"),
            {QStringLiteral("--playback"), QStringLiteral("--device=") + qEnvironmentVariable("MIRVANE_TEST_MIC_SINK"),
                QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                file.fileName()});
        QVERIFY(player.waitForFinished(30000));
        QCOMPARE(player.exitCode(), 0);
        // Everything played, plus half a second for the stream's latency.
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->capturedSampleCount() > beforePlaying + 32000 + 8000, 30000);
        const AudioSamples recorded = m_recorder->stop();

        QVERIFY2(bestCorrelation(recorded, reference) > 0.95, "the recording does not contain the played audio");
        QTRY_VERIFY_WITH_TIMEOUT(loudest > 0.5f, 10000);
        m_recorder->onLevel = nullptr;
    }

    void vanishedDeviceIsReportedAndNothingBreaks()
    {
        const std::optional<QString> module
            = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                QStringLiteral("master=mic_sink.monitor"), QStringLiteral("source_name=") + kVanishingMic,
                QStringLiteral("source_properties=device.description=VanishingMic")});
        QVERIFY(module && !module->isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(listed(m_devices->available(), kVanishingMic), 10000);
        m_devices->select(kVanishingMic, QStringLiteral("VanishingMic"));

        // The chosen device goes away while it records: the stop still hands over what came.
        m_recorder->start();
        QVERIFY(pactl({QStringLiteral("unload-module"), *module}));
        QTRY_VERIFY_WITH_TIMEOUT(!listed(m_devices->available(), kVanishingMic), 10000);
        m_recorder->stop();

        // Opening it now says plainly that it is gone.
        NullSink sink;
        const AudioCaptureStart start = m_capture->start(kVanishingMic, sink);
        QCOMPARE(start.error, AudioCaptureError::deviceNotFound);
        QVERIFY2(start.detail.contains(QStringLiteral("not connected")), qPrintable(start.detail));

        // The next recording falls back to the default microphone; the choice is kept.
        m_recorder->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->capturedSampleCount() > 1600, 10000);
        m_recorder->stop();
        QCOMPARE(m_devices->selectedUID(), kVanishingMic);
        m_devices->select(std::nullopt, std::nullopt);
    }

    // The sound server restarts under the running program (an update, a Bluetooth profile
    // change, a crash): while it is away a start says so, and once it is back the recorder records again
    // with no relaunch.
    void recordsAgainAfterTheSoundServerRestarts()
    {
        PrivateSoundServer server;
        server.start();
        QTRY_VERIFY_WITH_TIMEOUT(listed(m_devices->available(), QStringLiteral("restart_mic")), 10000);
        m_recorder->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->capturedSampleCount() > 1600, 10000);

        // Its death mid-recording is told, and what came before it is kept.
        bool lost = false;
        m_recorder->onInputLost = [&](AudioRecorder::Tag) { lost = true; };
        server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(lost, 10000);
        m_recorder->onInputLost = nullptr;
        QVERIFY(m_recorder->stop().size() > 1600);
        QVERIFY(m_devices->available().isEmpty());
        QVERIFY_THROWS_EXCEPTION(RecorderError, m_recorder->start());

        server.start();
        QTRY_VERIFY_WITH_TIMEOUT(listed(m_devices->available(), QStringLiteral("restart_mic")), 10000);
        m_recorder->start();
        QTRY_VERIFY_WITH_TIMEOUT(m_recorder->capturedSampleCount() > 1600, 10000);
        QVERIFY(m_recorder->stop().size() > 1600);
    }
};

QTEST_GUILESS_MAIN(TestAudioCapturePulse)
#include "TestAudioCapturePulse.moc"
