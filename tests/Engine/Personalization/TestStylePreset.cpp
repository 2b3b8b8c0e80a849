/*
 * Checks the link between presets and formatting styles in both directions. The rows of
 * identify_data pair a style with the preset id it should be recognised as, or with an empty id
 * when no preset fits, and identify runs each pair. presetStyles then pins what the presets
 * contain, so a changed setting shows up even where recognition still agrees with itself.
 */
#include "Engine/Personalization/StylePreset.h"

#include <QTest>

namespace {

// Gives the preset nothing but an id, so style() has to find the settings from the id alone.
FormattingStyle presetStyle(const char* id)
{
    return StylePreset {QString::fromLatin1(id), {}, {}}.style();
}

} // namespace

Q_DECLARE_METATYPE(FormattingStyle)

class TestStylePreset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void identify_data()
    {
        QTest::addColumn<FormattingStyle>("style");
        QTest::addColumn<QString>("preset");
        for (const StylePreset& preset : StylePreset::all())
            QTest::newRow(qPrintable(preset.id)) << preset.style() << preset.id;

        // These four fields may hold any of these values and the style must still be recognised as
        // neutral.
        FormattingStyle dormant;
        dormant.tone = FormattingStyle::Tone::professional;
        dormant.paragraphs = FormattingStyle::Paragraphs::natural;
        dormant.detectLists = true;
        dormant.customExample = QStringLiteral("Dear team,");
        QTest::newRow("dormant fields") << dormant << "neutral";

        FormattingStyle tuned = presetStyle("code");
        // The code preset has this switch on, so turning it off leaves a style that matches no
        // preset.
        tuned.numbersAsDigits = false;
        QTest::newRow("tuned code") << tuned << QString();

        FormattingStyle noEmoji;
        noEmoji.keepEmoji = false;
        QTest::newRow("emoji off") << noEmoji << QString();
        FormattingStyle chatNoEmoji = presetStyle("chat");
        chatNoEmoji.keepEmoji = false;
        QTest::newRow("chat, emoji off") << chatNoEmoji << QString();
    }

    void identify()
    {
        QFETCH(FormattingStyle, style);
        QFETCH(QString, preset);
        QCOMPARE(StylePreset::identify(style).value_or(QString()), preset);
        // StylePreset::equal is used instead of ==, as the dormant row may differ from plain
        // neutral in fields that recognition passes over.
        if (!preset.isEmpty())
            QVERIFY(StylePreset::equal(style, presetStyle(qPrintable(preset))));
    }

    void presetStyles()
    {
        const auto& all = StylePreset::all();
        QCOMPARE(all.size(), size_t(4));
        QCOMPARE(all[0].style(), FormattingStyle::standard());
        // Ids match exactly: a capital or an extra letter falls back to the standard style.
        QCOMPARE(presetStyle("Code"), FormattingStyle::standard());
        QCOMPARE(presetStyle("emails"), FormattingStyle::standard());

        FormattingStyle code;
        code.capitalization = FormattingStyle::Capitalization::asSpoken;
        code.punctuation = FormattingStyle::Punctuation::minimal;
        code.codeMode = code.numbersAsDigits = code.spokenSymbols = true;
        QCOMPARE(presetStyle("code"), code);
        FormattingStyle email;
        email.spokenCommands = true;
        QCOMPARE(presetStyle("email"), email);
    }
};

QTEST_GUILESS_MAIN(TestStylePreset)
#include "TestStylePreset.moc"
