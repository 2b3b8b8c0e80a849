/*
 * Pins small contracts that the dictation pipeline relies on: how modes are read from their stored
 * strings, when two destinations count as equal, and what the base Transcriber does for an engine
 * without hints. The first two work on plain values. The last uses a fake engine whose text and
 * failure are set by the test, and calls transcribeHinted to reach the inherited default.
 */
#include "Engine/DictationDestination.h"
#include "Engine/DictationMode.h"
#include "Engine/Transcriber.h"
#include "Platform/Foundation/Error.h"

#include <QTest>

namespace {

// An engine with only a plain transcript, relying on the hinted default.
class PlainTranscriber final : public Transcriber
{
public:
    QString text;
    // Makes transcribe throw instead of returning the text, to show what the inherited default
    // does with an engine's error.
    bool fail = false;

    // The audio is ignored, so tests may pass silence or no samples at all.
    QString transcribe(const AudioSamples&, double) override
    {
        if (fail)
            throw MirvaneError(QStringLiteral("decoder crashed"));
        return text;
    }
    void prewarm() override { }
    void warmUpPrimary() override { }
    bool isWarm() const override { return true; }
};

} // namespace

class TestPipelineContracts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modeFromRawValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("mode");
        QTest::newRow("on-device") << QStringLiteral("on-device") << int(DictationMode::onDevice);
        QTest::newRow("fast") << QStringLiteral("fast") << int(DictationMode::fast);
        // -1 stands for "no mode" in this table; a wrong capital or a missing hyphen must be
        // refused, not corrected.
        QTest::newRow("capital") << QStringLiteral("Fast") << -1;
        QTest::newRow("capital on-device") << QStringLiteral("On-device") << -1;
        QTest::newRow("no hyphen") << QStringLiteral("ondevice") << -1;
        QTest::newRow("empty") << QString() << -1;
    }

    void modeFromRawValue()
    {
        QFETCH(QString, raw);
        QFETCH(int, mode);
        const auto parsed = dictationModeFromString(raw);
        QCOMPARE(parsed ? int(*parsed) : -1, mode);
        // An accepted string must also come back unchanged, so that a stored mode survives being
        // read and written again.
        if (parsed)
            QCOMPARE(toString(*parsed), raw);
    }

    void destinationsCompareByKindAndDayTarget()
    {
        using D = DictationDestination;
        // Equality looks at the day target as well, while sameKind looks at the kind alone:
        // journal and plan are unequal but of the same kind.
        QVERIFY(D::day(DayVoiceTarget::journal) == D::day(DayVoiceTarget::journal));
        QVERIFY(!(D::day(DayVoiceTarget::journal) == D::day(DayVoiceTarget::plan)));
        QVERIFY(D::day(DayVoiceTarget::journal).sameKind(D::day(DayVoiceTarget::plan)));
        QVERIFY(!(D::insert() == D::bubble()));
        QVERIFY(!D::insert().sameKind(D::bubble()));
    }

    void hintedDefaultWrapsThePlainTranscript()
    {
        PlainTranscriber engine;
        engine.text = QStringLiteral("hello world");
        // As many zero samples as the sample rate, which is one second of silence.
        const TranscriptionResult result
            = engine.transcribeHinted(AudioSamples(kSpeechSampleRate, 0.0f), kSpeechSampleRate);
        // The default adds nothing of its own: the second member stays empty and the third unset.
        QCOMPARE(result, (TranscriptionResult {QStringLiteral("hello world"), {}, std::nullopt}));
        engine.fail = true;
        try {
            engine.transcribeHinted({}, kSpeechSampleRate);
            // Reached only when nothing was thrown; the engine's own error must pass through the
            // default with its text intact.
            QFAIL("expected the engine's error");
        } catch (const MirvaneError& error) {
            QCOMPARE(error.description(), QStringLiteral("decoder crashed"));
        }
    }
};

QTEST_GUILESS_MAIN(TestPipelineContracts)
#include "TestPipelineContracts.moc"
