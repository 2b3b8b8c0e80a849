/*
 * Pins down the Unicode behaviour of the text helpers and the regular expression wrapper with
 * small literal samples. The samples sit at the edges where plain QChar handling goes wrong:
 * characters made of several code points, letters that grow when uppercased, and character classes
 * that differ in only a few members. The regex tests cover boundaries, the three ways to replace,
 * groups, positions and escaping.
 */
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

#include <QTest>

class TestText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void graphemesCountWhatUsersSee_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstTwo");
        QTest::newRow("ascii") << QStringLiteral("hello") << 5 << QStringLiteral("he");
        // Five UTF-16 units but three visible characters, as each accent belongs to the "e" before
        // it. A prefix of two therefore has three units.
        QTest::newRow("combining accent") << QStringLiteral("e\u0301te\u0301") << 3 << QStringLiteral("e\u0301t");
        // Three emoji held together by two joiners count as one, so the "x" is the second.
        QTest::newRow("family emoji") << QStringLiteral("👨‍👩‍👧x") << 2
                                      << QStringLiteral("👨‍👩‍👧x");
        // Regional indicators pair up: four of them make two flags.
        QTest::newRow("flag") << QStringLiteral("🇩🇪🇫🇷") << 2 << QStringLiteral("🇩🇪🇫🇷");
        // A carriage return joins only with a line feed right after it, so this splits into
        // "\r\n", "\r" and "\r\n".
        QTest::newRow("carriage return and line feed") << QStringLiteral("\r\n\r\r\n") << 3 << QStringLiteral("\r\n\r");
        QTest::newRow("empty") << QString() << 0 << QString();
    }

    void graphemesCountWhatUsersSee()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, firstTwo);
        QCOMPARE(Text::graphemeCount(text), count);
        QCOMPARE(Text::graphemePrefix(text, 2), firstTwo);
        // The split loses nothing: joined again, the pieces give the text.
        QCOMPARE(Text::graphemes(text).join(QString()), text);
    }

    void trimSetsDiffer()
    {
        const QString text = QStringLiteral("\u00a0\t line\n\u2028");
        QCOMPARE(Text::trimmedWhitespaceAndNewlines(text), QStringLiteral("line"));
        // The leading no-break space goes as well, so "spaces" means more than the ASCII one,
        // while the line feed and U+2028 stay.
        QCOMPARE(Text::trimmedSpacesAndTabs(text), QStringLiteral("line\n\u2028"));
        // A run of separators counts as one, and those at the ends give no empty parts.
        QCOMPARE(Text::splitOnWhitespace(QStringLiteral(" a\tb\n\nc ")),
            (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    void emojiProperties()
    {
        QVERIFY(Text::isEmojiPresentation(U'😀'));
        QVERIFY(Text::isEmoji(U'©') && !Text::isEmojiPresentation(U'©'));
        QVERIFY(Text::isEmoji(U'#') && !Text::isEmoji(U'a'));
    }

    void caseAndNormalization()
    {
        QVERIFY(Text::equalNfc(QStringLiteral("caf\u00e9"), QStringLiteral("cafe\u0301")));
        // Needs full case folding, where "ß" equals "ss"; comparing character by character would
        // fail.
        QVERIFY(Text::containsCaseInsensitive(QStringLiteral("Straße Nord"), QStringLiteral("STRASSE")));
        // The result is longer than the input, 7 characters from 6, so it cannot be written in
        // place.
        QCOMPARE(Text::uppercased(QStringLiteral("straße")), QStringLiteral("STRASSE"));
        QCOMPARE(Text::capitalizedFirst(QStringLiteral("élan vital")), QStringLiteral("Élan vital"));
        // An apostrophe inside a word stays part of it, while commas and question marks are
        // dropped.
        QCOMPARE(Text::words(QStringLiteral("It's 3 o'clock, ok?")),
            (QStringList {
                QStringLiteral("It's"), QStringLiteral("3"), QStringLiteral("o'clock"), QStringLiteral("ok")}));
    }

    void alphanumericsAndNumbers()
    {
        // Combining marks and fractions count here as well as letters and digits. In the next
        // list, U+F8FF is a private use character and does not count.
        for (char32_t codePoint : {U'a', U'\u0416', U'\u0301', U'7', U'\u00bd', U'\u0663'})
            QVERIFY2(Text::isAlphanumeric(codePoint), qPrintable(QString::number(codePoint, 16)));
        for (char32_t codePoint : {U' ', U'-', U'\'', U'_', U'\uf8ff', U'$'})
            QVERIFY2(!Text::isAlphanumeric(codePoint), qPrintable(QString::number(codePoint, 16)));
        QVERIFY(Text::isNumber(U'\u00bd') && Text::isNumber(U'\u216b') && Text::isNumber(U'\u0663'));
        QVERIFY(!Text::isNumber(U'a') && !Text::isNumber(U'\u0301'));
    }

    // The classes overlap but differ at their edges (other numbers, marks, line breaks).
    void characterClasses_data()
    {
        // The first three classes widen from left to right: the fraction comes in with
        // letterOrNumber, the combining accent only with alphanumeric. Every line break in the
        // table is whitespace too, but tab and no-break space are whitespace without being line
        // breaks.
        QTest::addColumn<uint>("codePoint");
        QTest::addColumn<bool>("letterOrDigit");
        QTest::addColumn<bool>("letterOrNumber");
        QTest::addColumn<bool>("alphanumeric");
        QTest::addColumn<bool>("lineBreak");
        QTest::addColumn<bool>("whitespace");
        QTest::newRow("letter") << uint(U'\u0416') << true << true << true << false << false;
        QTest::newRow("Arabic digit") << uint(U'\u0663') << true << true << true << false << false;
        QTest::newRow("fraction") << uint(U'\u00bd') << false << true << true << false << false;
        QTest::newRow("combining accent") << uint(U'\u0301') << false << false << true << false << false;
        QTest::newRow("line separator") << uint(U'\u2028') << false << false << false << true << true;
        QTest::newRow("next line") << uint(U'\u0085') << false << false << false << true << true;
        QTest::newRow("tab") << uint(U'\t') << false << false << false << false << true;
        QTest::newRow("no-break space") << uint(U'\u00a0') << false << false << false << false << true;
        QTest::newRow("apostrophe") << uint(U'\'') << false << false << false << false << false;
    }

    void characterClasses()
    {
        QFETCH(uint, codePoint);
        QFETCH(bool, letterOrDigit);
        QFETCH(bool, letterOrNumber);
        QFETCH(bool, alphanumeric);
        QFETCH(bool, lineBreak);
        QFETCH(bool, whitespace);
        QCOMPARE(Text::isLetterOrDigit(codePoint), letterOrDigit);
        QCOMPARE(Text::isLetterOrNumber(codePoint), letterOrNumber);
        QCOMPARE(Text::isAlphanumeric(codePoint), alphanumeric);
        QCOMPARE(Text::isLineBreak(codePoint), lineBreak);
        QCOMPARE(Text::isWhitespaceOrNewline(codePoint), whitespace);
    }

    void regexReplacementIsLiteral()
    {
        // The lookarounds demand that no letter touches the match, so the "cat" in "concat" stays.
        // They take up no text, so the neighbouring spaces and the full stop are kept.
        const Regex regex(QStringLiteral("(?<!\\p{L})(cat)(?!\\p{L})"), Regex::CaseInsensitive);
        QVERIFY(regex.isValid());
        // This form inserts the replacement as it stands, "$1" included; only replaceAllTemplate
        // fills in groups.
        QCOMPARE(regex.replaceAll(QStringLiteral("Cat concat cat."), QStringLiteral("$1 \\1")),
            QStringLiteral("$1 \\1 concat $1 \\1."));
        QCOMPARE(regex.replaceAllTemplate(QStringLiteral("cat"), QStringLiteral("[$1]")), QStringLiteral("[cat]"));
        QCOMPARE(
            regex.replaceAll(QStringLiteral("cat cat"), [](const Regex::Match& m) { return m.captured(1).toUpper(); }),
            QStringLiteral("CAT CAT"));
    }

    void regexMatchesAndGroups()
    {
        const Regex regex(QStringLiteral("(\\d+)(px)?"));
        const auto matches = regex.allMatches(QStringLiteral("a 12px b 7 é3"));
        QCOMPARE(int(matches.size()), 3);
        QCOMPARE(matches[0].captured(1), QStringLiteral("12"));
        // The "7" has no "px" after it: the optional group took no part in the match, and matched
        // tells this from the group being there.
        QVERIFY(matches[1].matched(1) && !matches[1].matched(2));
        // Positions count UTF-16 units. The "é" is one unit at 11, so the "3" is at 12; in UTF-8
        // bytes it would be 13.
        QCOMPARE(matches[2].start(), 12);
        QVERIFY(Regex(QStringLiteral("\\d+")).matchesWhole(QStringLiteral("123")));
        QVERIFY(!Regex(QStringLiteral("\\d+")).matchesWhole(QStringLiteral("123a")));
        // The "\E" in the text would end a \Q...\E quotation early, so escaping cannot simply wrap
        // the text in one.
        QVERIFY(Regex(Regex::escaped(QStringLiteral("a.b\\E(c"))).matchesWhole(QStringLiteral("a.b\\E(c")));
        // A pattern that does not compile still gives an object, and isValid is how a caller finds
        // out.
        QVERIFY(!Regex(QStringLiteral("(unclosed")).isValid());
    }
};

QTEST_GUILESS_MAIN(TestText)
#include "TestText.moc"
