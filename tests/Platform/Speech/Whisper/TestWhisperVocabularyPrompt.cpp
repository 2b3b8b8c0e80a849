/*
 * Checks that custom terms become a glossary prompt that stays within a token budget. Each case
 * passes terms, oldest first, to the prompt builder, then decodes the returned ids or compares
 * them with the encoding of the expected sentence. When room is short the newest terms win, yet
 * those kept still appear oldest first.
 */
#include "Platform/Speech/Whisper/WhisperVocabularyPrompt.h"
#include "support/WhisperTinyVocabulary.h"

#include <QTest>

// The tiny vocabulary gives every character of these texts a token of its own, but for "lo",
// " hello" and " world".
class TestWhisperVocabularyPrompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theGlossaryFitsTheBudget_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<int>("budget");
        QTest::addColumn<QString>("prompt");
        const QStringList three {QStringLiteral("Ada"), QStringLiteral("Bo"), QStringLiteral("Cy")};
        // " Glossary: Ada, Bo, Cy." is 22 tokens.
        QTest::newRow("every term, oldest first") << three << 223 << QStringLiteral(" Glossary: Ada, Bo, Cy.");
        QTest::newRow("exactly at the budget") << three << 22 << QStringLiteral(" Glossary: Ada, Bo, Cy.");
        QTest::newRow("one token short drops the oldest") << three << 21 << QStringLiteral(" Glossary: Bo, Cy.");
        // " Glossary:" takes 9 tokens, " Cy" 3 and the full stop 1, so 13 is the least that holds
        // a term. At 12 the result is empty, not a heading without terms.
        QTest::newRow("room for the newest alone") << three << 13 << QStringLiteral(" Glossary: Cy.");
        QTest::newRow("room for none") << three << 12 << QString();
        // "Cy" brings the prompt to 13 of 22 tokens. " Bartholomew" with its comma needs 12 more
        // and is skipped, but " Ada" with its comma needs 5 and still fits, giving 18.
        QTest::newRow("a term too long for what is left is passed over") << QStringList {QStringLiteral("Ada"),
            QStringLiteral("Bartholomew"), QStringLiteral("Cy")} << 22 << QStringLiteral(" Glossary: Ada, Cy.");
        QTest::newRow("a repeat keeps its newest place") << QStringList {QStringLiteral("Ada"), QStringLiteral("Bo"),
            QStringLiteral("Ada")} << 223 << QStringLiteral(" Glossary: Bo, Ada.");
        QTest::newRow("spaces inside and around a term are tidied")
            << QStringList {QStringLiteral("  Zhang \t Wei ")} << 223 << QStringLiteral(" Glossary: Zhang Wei.");
        QTest::newRow("no terms, no prompt") << QStringList {} << 223 << QString();
        QTest::newRow("blank terms, no prompt") << QStringList {QString(), QStringLiteral("  ")} << 223 << QString();
    }

    void theGlossaryFitsTheBudget()
    {
        QFETCH(QStringList, terms);
        QFETCH(int, budget);
        QFETCH(QString, prompt);
        const auto tokenizer = WhisperTinyVocabulary::tokenizer();
        const std::vector<int> tokens = WhisperVocabularyPrompt::tokens(terms, *tokenizer, budget);
        QCOMPARE(tokenizer->text(tokens), prompt);
        QVERIFY(int(tokens.size()) <= budget);
    }

    // The budget counts tokens, not characters.
    void theBudgetCountsTokens()
    {
        const auto tokenizer = WhisperTinyVocabulary::tokenizer();
        const QStringList terms {QStringLiteral("hello"), QStringLiteral("world")};
        const std::vector<int> tokens = WhisperVocabularyPrompt::tokens(terms, *tokenizer, 223);
        // The ids must equal those of the whole sentence encoded at once, so building the prompt
        // term by term may not change how it splits into tokens. The sentence has 24 characters
        // but 13 tokens, so a count of characters would fail the tight budget below.
        QCOMPARE(tokens, tokenizer->encode(QStringLiteral(" Glossary: hello, world.")));
        // " Glossary:" is 9 tokens, then " hello", ",", " world" and ".".
        QCOMPARE(WhisperVocabularyPrompt::tokens(terms, *tokenizer, 13), tokens);
    }
};

QTEST_GUILESS_MAIN(TestWhisperVocabularyPrompt)
#include "TestWhisperVocabularyPrompt.moc"
