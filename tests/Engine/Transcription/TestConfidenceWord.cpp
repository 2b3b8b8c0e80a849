/*
 * Checks how a recognized word's confidence is judged and shown. A threshold is parsed from
 * optional text with 0.65 as the fallback, a word is low when its confidence lies strictly below
 * its threshold, and a confidence is printed as a whole percentage. One test follows the threshold
 * from the environment through the settings into a word.
 */
#include "Engine/Transcription/ConfidenceWord.h"
#include "Platform/Foundation/RuntimeSettings.h"

#include <QTest>

class TestConfidenceWord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thresholdText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("threshold");
        // A null QString stands for an unset variable, while the last row's "" is set but empty.
        // The whole text must be a number: spaces around it or letters after it give the fallback.
        QTest::newRow("unset") << QString() << 0.65f;
        QTest::newRow("decimal") << "0.8" << 0.8f;
        QTest::newRow("exponent") << "5e-1" << 0.5f;
        QTest::newRow("a word") << "high" << 0.65f;
        QTest::newRow("space before") << " 0.8" << 0.65f;
        QTest::newRow("space after") << "0.8 " << 0.65f;
        QTest::newRow("number then text") << "0.8x" << 0.65f;
        QTest::newRow("empty") << "" << 0.65f;
    }

    void thresholdText()
    {
        QFETCH(QString, text);
        QFETCH(float, threshold);
        const std::optional<QString> variable = text.isNull() ? std::nullopt : std::optional(text);
        QCOMPARE(ConfidenceWord::lowConfidenceThreshold(variable), threshold);
    }

    void lowMeansStrictlyBelowTheDefault()
    {
        // The two words below carry no threshold of their own, so a value in the environment must
        // not blur what the default is.
        QVERIFY(!qEnvironmentVariableIsSet("MIRVANE_LOWCONF_THRESHOLD"));
        QVERIFY(!(ConfidenceWord {QStringLiteral("a"), 0.65f, 0, 0}).isLowConfidence());
        QVERIFY((ConfidenceWord {QStringLiteral("a"), 0.6499f, 0, 0}).isLowConfidence());
    }

    // The settings keep the value the variable had when they were read.
    void thresholdFromTheEnvironmentIsKept()
    {
        qputenv("MIRVANE_LOWCONF_THRESHOLD", "0.8");
        const RuntimeSettings settings = RuntimeSettings::fromEnvironment();
        qputenv("MIRVANE_LOWCONF_THRESHOLD", "0.3");
        const float threshold = ConfidenceWord::lowConfidenceThreshold(settings.lowConfidenceThreshold);
        // Cleared before the checks, since a failed check leaves the function and would leave the
        // variable set for later tests.
        qunsetenv("MIRVANE_LOWCONF_THRESHOLD");
        QCOMPARE(threshold, 0.8f);
        // 0.79 is low under 0.8 but would not be under 0.3 or the default 0.65, so this passes
        // only with the value read first.
        QVERIFY((ConfidenceWord {QStringLiteral("a"), 0.79f, 0, 0, threshold}).isLowConfidence());
    }

    void percentText_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounds up") << 0.876f << "88%";
        QTest::newRow("small but not nothing") << 0.006f << "1%";
        QTest::newRow("zero") << 0.0f << "0%";
        QTest::newRow("one") << 1.0f << "100%";
        // 0.125 is exact in binary, so 12.5 is a true half; rounding halves to even would give
        // 12%.
        QTest::newRow("half away from zero") << 0.125f << "13%";
    }

    void percentText()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(ConfidenceWord::pct(value), text);
    }
};

QTEST_GUILESS_MAIN(TestConfidenceWord)
#include "TestConfidenceWord.moc"
