/*
 * Runs synthetic sounds through speechSeconds and short texts through isMadeUp, and compares each
 * answer with a yes or no from a table. Qt Test calls a slot once for each row of the slot with
 * the same name plus _data, and QFETCH picks the row's values by column name and type.
 */
#include "Platform/Speech/Whisper/WhisperHallucination.h"
#include "support/NonSpeechSounds.h"

#include <QTest>

Q_DECLARE_METATYPE(std::vector<float>)

class TestWhisperHallucination : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlySyllablesCountAsSpeechEnergy_data()
    {
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<bool>("speech");
        QTest::newRow("digital silence") << std::vector<float>(32000, 0.0f) << false;
        // Noise, hum, melody, clicks and a square wave carry energy without syllables, so loudness
        // alone must not reach the threshold.
        QTest::newRow("white noise at -20 dB") << NonSpeechSounds::whiteNoise(-20.0, 3.0) << false;
        QTest::newRow("hum") << NonSpeechSounds::hum(3.0) << false;
        QTest::newRow("melody") << NonSpeechSounds::melody(3.0) << false;
        QTest::newRow("silence with clicks") << NonSpeechSounds::clicks(3.0) << false;
        QTest::newRow("square wave") << NonSpeechSounds::squareWave(3.0) << false;
        QTest::newRow("syllables") << NonSpeechSounds::syllables(3.0) << true;
        QTest::newRow("no samples") << std::vector<float>() << false;
    }

    void onlySyllablesCountAsSpeechEnergy()
    {
        QFETCH(std::vector<float>, samples);
        QFETCH(bool, speech);
        const double seconds = WhisperHallucination::speechSeconds(samples);
        // Comparing two booleans checks both directions: a speech row fails below the threshold,
        // another row fails at or above it.
        QVERIFY2(
            (seconds >= WhisperHallucination::kLittleSpeechSeconds) == speech, qPrintable(QString::number(seconds)));
    }

    void madeUpTextIsThePromptOrAPhraseOfSilence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("madeUp");
        const QString glossary = QStringLiteral(" Glossary: Mirvane, Kubernetes.");
        // The words come back repeated and with other punctuation, so a plain substring search in
        // the prompt would miss them.
        QTest::newRow("the glossary said back") << QStringLiteral(" Glossary. Mirvane. Glossary.") << glossary << true;
        QTest::newRow("a custom word alone") << QStringLiteral(" Kubernetes!") << glossary << true;
        // One glossary word among words from outside the prompt is not enough.
        QTest::newRow("a custom word in a sentence")
            << QStringLiteral(" Deploy it to Kubernetes.") << glossary << false;
        // With an empty prompt the verdict rests on the text alone.
        QTest::newRow("thank you") << QStringLiteral(" Thank you.") << QString() << true;
        QTest::newRow("you") << QStringLiteral(" you") << QString() << true;
        QTest::newRow("music caption") << QStringLiteral(" [music]") << QString() << true;
        QTest::newRow("lyrics in brackets") << QStringLiteral(" [\"Bell lyrics\"]") << QString() << true;
        QTest::newRow("notes") << QStringLiteral(" ♪ la la la ♪") << QString() << true;
        // Starts like the made-up "Thank you.", so matching by prefix would wrongly reject it.
        QTest::newRow("a sentence") << QStringLiteral(" Thank you for the notes, Anna.") << QString() << false;
        QTest::newRow("a sentence after a caption") << QStringLiteral(" [music] Send it now.") << QString() << false;
    }

    void madeUpTextIsThePromptOrAPhraseOfSilence()
    {
        QFETCH(QString, text);
        QFETCH(QString, prompt);
        QFETCH(bool, madeUp);
        QCOMPARE(WhisperHallucination::isMadeUp(text, prompt), madeUp);
    }
};

QTEST_GUILESS_MAIN(TestWhisperHallucination)
#include "TestWhisperHallucination.moc"
