/*
 * Checks text normalization in both directions, spoken to written and back, then what comes back
 * for input that cannot be processed, and last the handling of custom rules. The rules are state
 * shared by the static calls, so they outlive a single test: the failure test counts on none being
 * set, and the rule test clears them before it starts.
 */
#include "Platform/TextNormalization/TextProcessing.h"

#include <QTest>

// The binding answers every failure with its input and hands rules through.
class TestTextProcessing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizesThroughTheLibrary()
    {
        QCOMPARE(TextProcessing::normalizeSentence(QStringLiteral("twenty five percent")), QStringLiteral("25%"));
        QCOMPARE(TextProcessing::tnNormalizeSentence(QStringLiteral("25%")), QStringLiteral("twenty five percent"));
        QCOMPARE(TextProcessing::normalizeSentence(QStringLiteral("nineteen eighty four"), true, 0, true),
            QStringLiteral("1984"));
    }

    void failuresKeepTheInput()
    {
        // 0xD800 is half of a surrogate pair and has no valid UTF-8 form, so the whole string must
        // return unchanged, "twenty" included.
        const QString loneSurrogate = QStringLiteral("twenty ") + QChar(0xD800);
        QCOMPARE(TextProcessing::normalizeSentence(loneSurrogate), loneSurrogate);
        // A C string would end at the NUL: the library would drop everything after it.
        const QString withNul
            = QStringLiteral("twenty five dollars") + QChar(0) + QStringLiteral(" but only on tuesday");
        QCOMPARE(TextProcessing::normalizeSentence(withNul), withNul);
        QCOMPARE(TextProcessing::normalize(withNul), withNul);
        // Even a NUL with nothing after it keeps "25%" from being spelled out.
        QCOMPARE(
            TextProcessing::tnNormalizeSentence(QStringLiteral("25%") + QChar(0)), QStringLiteral("25%") + QChar(0));
        // A rule with a NUL in its spoken form is dropped whole, not cut to "zorb", so the count
        // stays at 0.
        TextProcessing::addRule(QStringLiteral("zorb") + QChar(0) + QStringLiteral("x"), QStringLiteral("Z"));
        QCOMPARE(TextProcessing::ruleCount(), 0);
        QCOMPARE(TextProcessing::tnNormalize(QStringLiteral("5"), QStringLiteral("fr")), QStringLiteral("5"));
        QVERIFY(!TextProcessing::version().isEmpty());
    }

    void rulesReachTheLibrary()
    {
        TextProcessing::clearRules();
        TextProcessing::addRule(QStringLiteral("mirvane"), QStringLiteral("Mirvane™"));
        QCOMPARE(TextProcessing::ruleCount(), 1);
        QCOMPARE(TextProcessing::normalizeSentence(QStringLiteral("open mirvane")), QStringLiteral("open Mirvane™"));
        QVERIFY(TextProcessing::removeRule(QStringLiteral("mirvane")));
        // The second removal finds nothing left and has to say so.
        QVERIFY(!TextProcessing::removeRule(QStringLiteral("mirvane")));
        QCOMPARE(TextProcessing::ruleCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTextProcessing)
#include "TestTextProcessing.moc"
