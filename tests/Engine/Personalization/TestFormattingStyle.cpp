/*
 * Checks how a formatting style is read from JSON, written back and put into a short summary.
 * Reading fills missing or null fields with standard values, but a known key with an unknown value
 * or a wrong type fails the whole style. Writing puts out every field, and the summary names only
 * some of them, in a fixed order.
 */
#include "Engine/Personalization/FormattingStyle.h"

#include <QJsonDocument>
#include <QTest>

class TestFormattingStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("isStandard");
        QTest::newRow("empty object") << QByteArray("{}") << true << true;
        QTest::newRow("all null") << QByteArray(
            R"({"tone":null,"capitalization":null,"punctuation":null,"keepEmoji":null,
            "removeFillers":null,"codeMode":null,"spokenCommands":null,"paragraphs":null,"detectLists":null,
            "numbersAsDigits":null,"spokenSymbols":null,"customExample":null})")
                                  << true << true;
        // A key the reader doesn't know is skipped, so a style with extra fields still loads.
        QTest::newRow("unknown keys ignored") << QByteArray(R"({"future":1})") << true << true;
        QTest::newRow("digits only") << QByteArray(R"({"numbersAsDigits":true})") << true << false;
        // Raw values are matched with case: "Lowercase" is refused where "lowercase" is accepted.
        QTest::newRow("capitalised raw value") << QByteArray(R"({"capitalization":"Lowercase"})") << false << false;
        QTest::newRow("unknown tone") << QByteArray(R"({"tone":"formal"})") << false << false;
        QTest::newRow("flag as text") << QByteArray(R"({"keepEmoji":"yes"})") << false << false;
        QTest::newRow("example as number") << QByteArray(R"({"customExample":3})") << false << false;
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(bool, isStandard);
        // A document that isn't an object would give an empty one here and pass as standard, so
        // the rows must hold valid objects.
        const auto style = FormattingStyle::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(style.has_value(), readable);
        if (style)
            QCOMPARE(*style == FormattingStyle::standard(), isStandard);
    }

    void writingRoundTripsAllTwelveKeys()
    {
        FormattingStyle style;
        style.tone = FormattingStyle::Tone::casual;
        style.paragraphs = FormattingStyle::Paragraphs::natural;
        style.customExample = QStringLiteral("Hi team,");
        const QJsonObject json = style.toJson();
        // Only three fields were set, yet all twelve are written, defaults included.
        QCOMPARE(json.size(), 12);
        QCOMPARE(FormattingStyle::fromJson(json), std::optional(style));
        // The fallback "x" would come back if the key were missing or not text, so this shows that
        // an unset example is still written as a string.
        QCOMPARE(
            FormattingStyle::standard().toJson().value(QStringLiteral("customExample")).toString(QStringLiteral("x")),
            QString());
        FormattingStyle other = style;
        other.customExample = QStringLiteral("Hi team!");
        QVERIFY(!(other == style));
    }

    void summary_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("summary");
        QTest::newRow("standard") << QByteArray("{}") << QStringLiteral("Standard cleanup");
        // These four fields differ from the standard, yet the summary doesn't mention them.
        QTest::newRow("only unsummarised fields") << QByteArray(R"({"tone":"casual","paragraphs":"natural",
            "detectLists":true,"customExample":"x"})")
                                                  << QStringLiteral("Standard cleanup");
        QTest::newRow("digits") << QByteArray(R"({"numbersAsDigits":true})") << QStringLiteral("digits");
        // Symbols are named only together with digits, as "digits & symbols"; alone they leave no
        // trace in the summary.
        QTest::newRow("symbols alone") << QByteArray(R"({"spokenSymbols":true})") << QStringLiteral("Standard cleanup");
        QTest::newRow("code mode") << QByteArray(R"({"codeMode":true})") << QStringLiteral("code mode");
        QTest::newRow("lowercase") << QByteArray(R"({"capitalization":"lowercase"})") << QStringLiteral("lowercase");
        // Fixes the order of the parts: capitalization, punctuation, digits and symbols, commands,
        // then code mode, joined by a middle dot.
        QTest::newRow("everything")
            << QByteArray(R"({"capitalization":"asSpoken","punctuation":"minimal",
            "numbersAsDigits":true,"spokenSymbols":true,"spokenCommands":true,"codeMode":true})")
            << QStringLiteral("As spoken · minimal punctuation · digits & symbols · “new line” commands · code mode");
    }

    void summary()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, summary);
        // The result is used without a check, so each row must hold a readable style.
        QCOMPARE(FormattingStyle::fromJson(QJsonDocument::fromJson(json).object())->summary(), summary);
    }
};

QTEST_GUILESS_MAIN(TestFormattingStyle)
#include "TestFormattingStyle.moc"
