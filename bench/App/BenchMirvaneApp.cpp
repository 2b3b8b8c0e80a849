// Starts the real program in a fresh configuration and prints: the time from process start to
// the end of the launch sequence and to a loaded speech model, the resident memory once it is
// idle with the model loaded, and for each dictation into mousepad the time from the release of
// the shortcut to the text in the editor, split into the waits the pipeline makes by design
// (0.25 s recording tail, 30 ms before the paste chord) and the rest. The text counts as in the
// editor when the paste verdict is logged, less the verdict's own 150 ms wait.

#include "Platform/Events/KeyInjectorX11.h"
#include "Platform/Events/XlibThreads.h"
#include "support/ProcessMemory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kRightOption = 61;
constexpr double kFixedWaitsMs = 250 + 30;
constexpr double kVerdictWaitMs = 150;

class Program
{
public:
    explicit Program(const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_clock.start();
        m_process.start(QStringLiteral(MIRVANE_EXECUTABLE), {});
    }
    ~Program()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    // Milliseconds since the start at which a line with each of `fragments` arrived after the
    // lines already taken, in whatever order they come; -1 for those that did not come within
    // the time. The lines read meanwhile are taken.
    QList<double> waitForLines(const QStringList& fragments, int ms)
    {
        QList<double> arrivals(fragments.size(), -1);
        QDeadlineTimer deadline(ms);
        for (;;) {
            for (; m_scanned < m_lines.size(); ++m_scanned) {
                for (qsizetype i = 0; i < fragments.size(); ++i) {
                    if (arrivals[i] < 0 && m_lines[m_scanned].first.contains(fragments[i]))
                        arrivals[i] = m_lines[m_scanned].second;
                }
                if (!arrivals.contains(-1)) {
                    ++m_scanned;
                    return arrivals;
                }
            }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return arrivals;
            m_process.waitForReadyRead(100);
            read();
        }
    }

    double waitForLine(const QString& fragment, int ms) { return waitForLines({fragment}, ms).constFirst(); }

    double now() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    qint64 pid() const { return m_process.processId(); }

private:
    void read()
    {
        m_buffer += m_process.readAll();
        qsizetype newline;
        while ((newline = m_buffer.indexOf('\n')) >= 0) {
            m_lines.append({QString::fromUtf8(m_buffer.left(newline)), now()});
            m_buffer.remove(0, newline + 1);
        }
    }

    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_buffer;
    QList<std::pair<QString, double>> m_lines;
    qsizetype m_scanned = 0;
};

QString activeWindowName()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    xprop.waitForFinished();
    const QRegularExpressionMatch id
        = QRegularExpression(QStringLiteral("(0x[0-9a-f]+)")).match(QString::fromUtf8(xprop.readAll()));
    if (!id.hasMatch())
        return {};
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id.captured(1), QStringLiteral("WM_NAME")});
    xprop.waitForFinished();
    return QString::fromUtf8(xprop.readAll());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    XlibThreads::initialize();
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 3;

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("MIRVANE_TELEMETRY"), QStringLiteral("off"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));

    Program program(environment);
    // The hotkey goes in before the speech model is loaded, and the custom-words model loads
    // after it.
    const QList<double> startup = program.waitForLines(
        {QStringLiteral("🚀 launch finished"), QStringLiteral("Parakeet model ready."),
            QStringLiteral("hold Right Alt to dictate"), QStringLiteral("custom-words CTC model ready")},
        120000);
    const double launched = startup[0];
    const double ready = startup[1];
    if (launched < 0 || ready < 0 || startup[2] < 0) {
        std::fprintf(stderr, "mirvane did not get ready\n");
        return 1;
    }
    std::printf("launch sequence finished  %8.1f ms after start\n", launched);
    std::printf("speech model ready        %8.1f ms after start\n", ready);
    if (startup[3] < 0)
        std::fprintf(stderr, "the custom-words model did not load; memory is measured without it\n");
    QThread::sleep(2);
    std::printf("idle resident memory      %8.1f MiB (model loaded)\n", ProcessMemory::residentMiB(program.pid()));

    const QString notePath = home.filePath(QStringLiteral("bench.txt"));
    QFile(notePath).open(QIODevice::WriteOnly);
    QProcess editor;
    editor.start(QStringLiteral("mousepad"), {notePath});
    QDeadlineTimer focus(20000);
    while (!activeWindowName().contains(QLatin1String("bench.txt")) && !focus.hasExpired())
        QThread::msleep(50);

    KeyInjectorX11 keys;
    std::vector<double> totals;
    std::vector<double> rests;
    for (int round = 0; round < rounds; ++round) {
        keys.postKey(kRightOption, true);
        program.waitForLine(QStringLiteral("▶︎ recording…"), 10000);
        QProcess::execute(QStringLiteral("paplay"),
            {QStringLiteral("--device=") + qEnvironmentVariable("MIRVANE_TEST_MIC_SINK", QStringLiteral("mic_sink")),
                QStringLiteral(MIRVANE_SPEECH_FIXTURE)});
        const double released = program.now();
        keys.postKey(kRightOption, false);
        const double verdict = program.waitForLine(QStringLiteral("📋 pasted"), 60000);
        if (verdict < 0) {
            std::fprintf(stderr, "round %d: no paste\n", round + 1);
            continue;
        }
        const double total = verdict - kVerdictWaitMs - released;
        totals.push_back(total);
        rests.push_back(total - kFixedWaitsMs);
        std::printf("dictation %d: release → text in editor %7.1f ms = fixed waits %5.1f ms + rest %7.1f ms\n",
            round + 1, total, kFixedWaitsMs, total - kFixedWaitsMs);
        // The clipboard restore of one paste ends before the next dictation starts.
        QThread::sleep(2);
    }
    if (!totals.empty()) {
        std::printf(
            "median of %zu: release → text %7.1f ms, rest %7.1f ms\n", totals.size(), median(totals), median(rests));
    }
    editor.terminate();
    editor.waitForFinished(5000);
    return 0;
}
