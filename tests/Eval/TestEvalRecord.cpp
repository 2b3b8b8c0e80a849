/*
 * Plays a scripted user and a fake microphone through the dialogue that records evaluation cases,
 * then checks the printed text and the files left in the folder. A test builds a queue of typed
 * lines, usually with take(), and record() feeds them to EvalRecord one by one, delivering sound
 * just before the line that stops the recording. The dialogue returns 0 even when a take is
 * refused or cannot be saved, so failures are looked for in the output and the folder, not in the
 * status.
 */
#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Eval/EvalAudio.h"
#include "Eval/EvalRecord.h"
#include "Fakes/FakeAudioCapture.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <deque>

namespace {

const AudioDeviceInfo kMicrophone {QStringLiteral("alsa_input.builtin"), QStringLiteral("Built-in Microphone"), 1};

// One line of the user's input, and what the microphone hears before it is typed.
struct Step
{
    // An empty string is a bare press of Enter, while nullopt means that the input has ended.
    std::optional<QString> line;
    std::vector<float> heard;
};

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the same empty result as an empty one; entries() is what shows
    // whether it exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // QVERIFY leaves with a bare return, so this function has to be void. A failure marks the test
    // as failed but returns only from here, not from the caller.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestEvalRecord : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_dir;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<FakeAudioCapture> m_capture;
    std::unique_ptr<ManualMainQueue> m_main;
    ManualClock m_clock;
    std::unique_ptr<AudioInputDevices> m_devices;
    QString m_output;

    // Runs the dialogue over the steps; when they run out the input has ended.
    int record(std::deque<Step> steps, const QString& dir = {})
    {
        m_output.clear();
        QTextStream out(&m_output);
        const auto readLine = [&]() -> std::optional<QString> {
            if (steps.empty())
                return std::nullopt;
            Step step = std::move(steps.front());
            steps.pop_front();
            // Delivered while the dialogue is waiting for the line, so the recorder started after
            // the previous step gets the samples before the returned line stops it.
            if (!step.heard.empty())
                m_capture->deliver(step.heard);
            return step.line;
        };
        // Each call makes a new recorder over the same fake capture and clock, so what a test sets
        // on m_capture holds for all takes of the dialogue.
        const auto makeRecorder
            = [&] { return std::make_unique<AudioRecorder>(*m_capture, *m_devices, *m_main, m_clock); };
        return EvalRecord::recordCases(dir.isEmpty() ? m_dir : dir, EvalRecord::Services {out, readLine, makeRecorder});
    }

    // Name, start, stop after hearing `heard`, reference.
    static std::deque<Step> take(const QString& name, std::vector<float> heard, std::optional<QString> reference)
    {
        // The sound belongs to the third step, the Enter that stops the recording. If the dialogue
        // gives up earlier, the steps left over are read as answers to its next prompts, and a
        // blank one at the name prompt ends it.
        return {{name, {}}, {QString(), {}}, {QString(), std::move(heard)}, {std::move(reference), {}}};
    }

    QString path(const QString& name) const { return QDir(m_dir).filePath(name); }

    QStringList entries() const
    {
        // Hidden entries are included so that a leftover temporary file such as .take.txt.part
        // shows up. A folder that does not exist gives an empty list.
        return QDir(m_dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

private Q_SLOTS:
    void init()
    {
        // Only the path is chosen here. A test that needs files from an earlier take makes the
        // folder itself; otherwise that is left to the dialogue.
        m_dir = m_root.filePath(QStringLiteral("cases-%1").arg(QTest::currentDataTag()).replace(' ', '-'))
            + QLatin1Char('-') + QTest::currentTestFunction();
        m_defaults = std::make_unique<UserDefaults>(m_root.filePath(QStringLiteral("defaults.json")));
        m_capture = std::make_unique<FakeAudioCapture>();
        m_capture->devices = {kMicrophone};
        m_capture->defaultDevice = kMicrophone;
        m_main = std::make_unique<ManualMainQueue>();
        // Built last, as it needs both the capture and the defaults.
        m_devices = std::make_unique<AudioInputDevices>(*m_capture, *m_defaults);
    }

    void savesTheRecordingAndItsReference()
    {
        // The spaces and tabs around the name and the reference must be gone from the file names
        // and the saved text, while the space inside the name stays. At 16 kHz, 8000 samples are
        // the 0.5s of the message.
        std::deque<Step> steps = take(QStringLiteral("  coffee order\t"), std::vector<float>(8000, 0.5f),
            QStringLiteral("  Two flat whites, please.\t "));
        steps.push_back({QString(), {}});
        QCOMPARE(record(std::move(steps)), 0);

        QCOMPARE(entries(), (QStringList {"coffee order.txt", "coffee order.wav"}));
        QCOMPARE(contentOf(path(QStringLiteral("coffee order.txt"))), QByteArray("Two flat whites, please."));
        const std::vector<float> saved = EvalAudio::read16kMono(path(QStringLiteral("coffee order.wav")));
        QCOMPARE(saved.size(), std::size_t(8000));
        // The small tolerance leaves room for rounding of the samples on their way through the
        // file.
        QVERIFY(std::fabs(saved.front() - 0.5f) < 1e-4f && std::fabs(saved.back() - 0.5f) < 1e-4f);
        // Prompts run together on one line because typed input, with its line breaks, is not part
        // of the output.
        QCOMPARE(m_output,
            QStringLiteral("eval: recording cases into %1\n"
                           "eval: (the desktop may ask for microphone access for your terminal on first use)\n\n"
                           "Case name (blank to finish):   Press Enter to START recording…  🎙 Recording — press "
                           "Enter to STOP.  Reference (the exact words you spoke):   ✓ saved coffee order.wav (0.5s) "
                           "+ coffee order.txt\n\n"
                           "Case name (blank to finish): eval: done. Score with: mirvane eval run --dir %1\n")
                .arg(m_dir));
    }

    void rejectedAttemptKeepsTheOldCase_data()
    {
        QTest::addColumn<int>("sampleCount");
        QTest::addColumn<float>("level");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("inputEndsAtReference");
        QTest::addColumn<QString>("message");
        // 7999 / 16000 is just under 0.5 but prints as 0.50s, so the limit has to be tested on the
        // exact length and not on the rounded one.
        QTest::newRow("one sample under half a second")
            << 7999 << 0.5f << QStringLiteral("words") << false << QStringLiteral("  ✗ too short (0.50s) — try again.");
        QTest::newRow("silence")
            << 16000 << 0.0f << QStringLiteral("words") << false
            << QStringLiteral("  ⚠️ audio is silent (peak 0.0) — likely missing mic permission; case skipped.");
        // Long enough, but the peak of 0.0009 is below the floor of 0.001 that
        // acceptsExactlyHalfASecondAndTheFloor() just reaches.
        QTest::newRow("just under the silence floor")
            << 16000 << 0.0009f << QStringLiteral("words") << false
            << QStringLiteral(
                   "  ⚠️ audio is silent (peak 0.0009) — likely missing mic permission; case skipped.");
        QTest::newRow("reference of spaces")
            << 8000 << 0.5f << QStringLiteral(" \t ") << false << QStringLiteral("  ✗ empty reference — case skipped.");
        QTest::newRow("input ends at the reference")
            << 8000 << 0.5f << QString() << true << QStringLiteral("  ✗ empty reference — case skipped.");
    }

    void rejectedAttemptKeepsTheOldCase()
    {
        QFETCH(int, sampleCount);
        QFETCH(float, level);
        QFETCH(QString, reference);
        QFETCH(bool, inputEndsAtReference);
        QFETCH(QString, message);
        QVERIFY(QDir().mkpath(m_dir));
        EvalAudio::writeWav16k(std::vector<float>(16000, 0.25f), path(QStringLiteral("take.wav")));
        // Kept as bytes, so that even a rewrite with other samples of the same length would be
        // noticed.
        const QByteArray oldAudio = contentOf(path(QStringLiteral("take.wav")));
        writeFile(path(QStringLiteral("take.txt")), "the old words");

        std::vector<float> heard(std::size_t(sampleCount), level);
        if (heard.empty())
            heard.push_back(0.0f);
        std::deque<Step> steps = take(
            QStringLiteral("take"), heard, inputEndsAtReference ? std::nullopt : std::optional<QString>(reference));
        // Without the last step the queue is empty at the reference prompt, and readLine reports
        // the end of the input there.
        if (inputEndsAtReference)
            steps.pop_back();
        QCOMPARE(record(std::move(steps)), 0);

        const QStringList lines = m_output.split(QLatin1Char('\n'));
        // Two opening lines and a blank one come first, so index 3 is the first name prompt. The
        // warning appears before anything is recorded, whether or not the take is kept later.
        QVERIFY2(lines[3].startsWith(
                     QStringLiteral("Case name (blank to finish):   ⚠️ take.wav exists — will overwrite.")),
            qPrintable(m_output));
        QVERIFY2(m_output.contains(message + QLatin1Char('\n')), qPrintable(m_output));
        QCOMPARE(entries(), (QStringList {"take.txt", "take.wav"}));
        QCOMPARE(contentOf(path(QStringLiteral("take.wav"))), oldAudio);
        QCOMPARE(contentOf(path(QStringLiteral("take.txt"))), QByteArray("the old words"));
    }

    void acceptsExactlyHalfASecondAndTheFloor()
    {
        // Both limits are inclusive. A single sample of -0.001 among zeros is enough, which also
        // shows that the peak is taken from absolute values.
        std::vector<float> heard(8000, 0.0f);
        heard[100] = -0.001f;
        QCOMPARE(record(take(QStringLiteral("edge"), heard, QStringLiteral("hm"))), 0);
        QVERIFY2(m_output.contains(QStringLiteral("  ✓ saved edge.wav (0.5s) + edge.txt\n")), qPrintable(m_output));
    }

    void refusesNamesThatLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent path") << QStringLiteral("../outside");
        QTest::newRow("sub-folder") << QStringLiteral("a/b");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral(" .. ");
        QTest::newRow("NUL") << QStringLiteral("nul") + QChar(0) + QStringLiteral("name");
    }

    void refusesNamesThatLeaveTheFolder()
    {
        QFETCH(QString, name);
        // After the refusal the next step, a blank line, answers the repeated name prompt and ends
        // the dialogue, so the sound is never delivered.
        std::deque<Step> steps = take(name, std::vector<float>(8000, 0.5f), QStringLiteral("words"));
        QCOMPARE(record(std::move(steps)), 0);
        QVERIFY2(m_output.contains(QStringLiteral(" — try another name.\n")), qPrintable(m_output));
        QVERIFY(!m_output.contains(QStringLiteral("saved")));
        // The name is refused before the microphone is opened, not when the files are saved.
        QVERIFY(m_capture->startedDevices().isEmpty());
        QVERIFY(entries().isEmpty());
        // m_dir lies directly in m_root, so ../outside would have put its files here.
        QCOMPARE(QDir(m_root.path()).entryList({QStringLiteral("outside*")}), QStringList {});
    }

    void microphoneThatCannotStart()
    {
        // With neither a listed nor a default device the recorder has nothing to open, and the
        // reason appears in the message as noInputDevice.
        m_capture->devices.clear();
        m_capture->defaultDevice.reset();
        QCOMPARE(record(take(QStringLiteral("take"), {}, QStringLiteral("words"))), 0);
        QVERIFY2(m_output.contains(
                     QStringLiteral("  ✗ could not start the microphone (noInputDevice) — check mic permission.\n")),
            qPrintable(m_output));
        QVERIFY(entries().isEmpty());
    }

    void failedReferenceWriteLeavesTheOldPair()
    {
        QVERIFY(QDir().mkpath(m_dir));
        EvalAudio::writeWav16k(std::vector<float>(16000, 0.25f), path(QStringLiteral("take.wav")));
        const QByteArray oldAudio = contentOf(path(QStringLiteral("take.wav")));
        writeFile(path(QStringLiteral("take.txt")), "the old words");
        // Where the reference is first written stands a folder, so that write fails.
        QVERIFY(QDir().mkpath(path(QStringLiteral(".take.txt.part"))));

        // The new take is valid in itself, so the only thing that can go wrong is the saving.
        QCOMPARE(record(take(QStringLiteral("take"), std::vector<float>(8000, 0.5f), QStringLiteral("new words"))), 0);
        QVERIFY2(m_output.contains(QStringLiteral("  ✗ save failed: ")), qPrintable(m_output));
        // The old recording must survive as well: new audio beside old words would be a pair that
        // does not match.
        QCOMPARE(contentOf(path(QStringLiteral("take.wav"))), oldAudio);
        QCOMPARE(contentOf(path(QStringLiteral("take.txt"))), QByteArray("the old words"));
        // Only the folder made above remains beside the old pair; no temporary audio file is left.
        QCOMPARE(entries(), (QStringList {".take.txt.part", "take.txt", "take.wav"}));
    }

    void folderThatCannotBeMade()
    {
        writeFile(m_root.filePath(QStringLiteral("plain-file")), "x");
        // The parent is a plain file, so no folder can be created below it.
        const QString dir = m_root.filePath(QStringLiteral("plain-file/cases"));
        std::deque<Step> steps = take(QStringLiteral("one"), std::vector<float>(8000, 0.5f), QStringLiteral("words"));
        for (Step& step : take(QStringLiteral("two"), std::vector<float>(8000, 0.5f), QStringLiteral("words")))
            steps.push_back(std::move(step));
        QCOMPARE(record(std::move(steps), dir), 0);
        // One message per take: a failed save does not end the dialogue, and the second take is
        // still asked for and tried.
        QCOMPARE(m_output.count(QStringLiteral("  ✗ save failed: ")), 2);
        QVERIFY(m_output.endsWith(QStringLiteral("eval: done. Score with: mirvane eval run --dir ") + dir + '\n'));
    }
};

QTEST_GUILESS_MAIN(TestEvalRecord)
#include "TestEvalRecord.moc"
