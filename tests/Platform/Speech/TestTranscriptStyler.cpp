/*
 * Feeds lower-case words with made-up timings to TranscriptStyler::apply, which rewrites a
 * Recognition in place, and compares the text and the tokens with the expected sentence. The kept
 * words are static state of the styler and outlive a test, so init clears them before each one.
 * Sentence breaks come from gaps between token times, which heard lays out from "|" marks.
 */
#include "Platform/Speech/TranscriptStyler.h"

#include <QTest>

namespace {

// One token per word, 0.3 s each, with a pause before every word marked "|".
Recognition heard(const QString& words)
{
    // Words start 0.35 s apart and last 0.3 s, so ordinary gaps are 0.05 s. In "that works | are",
    // "that" runs from 0.4 to 0.7 s, "works" from 0.75 to 1.05 s, and "are" starts at 1.1 s plus
    // the pause.
    Recognition recognition;
    std::vector<TokenTiming> tokens;
    QStringList text;
    double time = 0.4;
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("|")) {
            // Comes on top of the ordinary 0.05 s, so the gap is clearly longer than
            // kSentencePause and rounding can't bring it below. The mark itself becomes neither
            // text nor token.
            time += TranscriptStyler::kSentencePause;
            continue;
        }
        // The leading space belongs to the token only; the text gets its spaces from the join
        // below.
        tokens.push_back(TokenTiming {QLatin1Char(' ') + word, 7, time, time + 0.3, 0.9f});
        text << word;
        time += 0.35;
    }
    recognition.text = text.join(QLatin1Char(' '));
    recognition.tokenTimings = std::move(tokens);
    return recognition;
}

} // namespace

// The engine's words come out cased and punctuated, the tokens with them.
class TestTranscriptStyler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and every data row.
    void init() { TranscriptStyler::setKeptWords({}); }

    void casesAndPunctuates_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("styled");
        QTest::newRow("statement") << "i think we should ship on friday"
                                   << "I think we should ship on Friday.";
        QTest::newRow("contractions of I") << "i'm sure i'll know"
                                           << "I'm sure I'll know.";
        QTest::newRow("inverted auxiliary") << "can you send it"
                                            << "Can you send it?";
        QTest::newRow("is it") << "is it ready"
                               << "Is it ready?";
        QTest::newRow("question word") << "what time is the call"
                                       << "What time is the call?";
        QTest::newRow("how much") << "how much does it cost"
                                  << "How much does it cost?";
        // A question word alone makes no question: here the subject "we" follows it directly,
        // without an auxiliary between them.
        QTest::newRow("when as a conjunction") << "when we get there we eat"
                                               << "When we get there we eat.";
        // Opens with an auxiliary like "can you send it", but a noun follows, so it stays a
        // statement.
        QTest::newRow("auxiliary not inverted") << "can openers are cheap"
                                                << "Can openers are cheap.";
        QTest::newRow("month with a day") << "it is due march fourth"
                                          << "It is due March fourth.";
        QTest::newRow("march as a verb") << "we march on"
                                         << "We march on.";
        // One sentence holds both uses: the verb stays in lower case, the month after "in" gets
        // its capital.
        QTest::newRow("may as a verb") << "it may rain in may"
                                       << "It may rain in May.";
        // The capital comes from opening the sentence, not from the month.
        QTest::newRow("may I") << "may i come in"
                               << "May I come in?";
        QTest::newRow("capitalised only") << "we speak english in january"
                                          << "We speak English in January.";
        QTest::newRow("pause breaks sentences") << "that works | are you free"
                                                << "That works. Are you free?";
        // The same words as the row above without the pause: one sentence, which doesn't open as a
        // question and so ends in a period.
        QTest::newRow("short gap does not") << "that works are you free"
                                            << "That works are you free.";
    }

    void casesAndPunctuates()
    {
        QFETCH(QString, words);
        QFETCH(QString, styled);
        Recognition recognition = heard(words);
        // Copied first, because apply overwrites the tokens.
        const std::vector<TokenTiming> before = *recognition.tokenTimings;
        TranscriptStyler::apply(recognition);
        QCOMPARE(recognition.text, styled);
        const auto& tokens = *recognition.tokenTimings;
        QCOMPARE(tokens.size(), before.size());
        QStringList tokenWords;
        for (size_t k = 0; k < tokens.size(); ++k) {
            // Each token must keep its leading space, which mid(1) then takes off.
            QVERIFY(tokens[k].token.startsWith(QLatin1Char(' ')));
            QCOMPARE(tokens[k].startTime, before[k].startTime);
            QCOMPARE(tokens[k].tokenId, before[k].tokenId);
            tokenWords << tokens[k].token.mid(1);
        }
        // Joined again, the tokens must give the styled text, so a mark sits in the token of its
        // word, as in " Friday.", and never in one of its own.
        QCOMPARE(tokenWords.join(QLatin1Char(' ')), styled);
    }

    void keptWordsStayAsHeard()
    {
        // A kept word stays in lower case even where it opens the sentence, and a kept phrase
        // protects "march" inside it. London, which isn't kept, still gets its capital, and the
        // period is still added.
        TranscriptStyler::setKeptWords({QStringLiteral("friday"), QStringLiteral("march madness")});
        Recognition recognition = heard(QStringLiteral("friday we watch march madness in london"));
        TranscriptStyler::apply(recognition);
        QCOMPARE(recognition.text, QStringLiteral("friday we watch march madness in London."));
    }

    void textWithoutTimingsAndEmptyText()
    {
        // Without timings the text alone is styled, and no timings are made up.
        Recognition recognition;
        recognition.text = QStringLiteral("where is it");
        TranscriptStyler::apply(recognition);
        QCOMPARE(recognition.text, QStringLiteral("Where is it?"));
        QVERIFY(!recognition.tokenTimings);
        // Empty text stays empty and doesn't become a lone period.
        Recognition silence;
        TranscriptStyler::apply(silence);
        QCOMPARE(silence.text, QString());
    }
};

QTEST_GUILESS_MAIN(TestTranscriptStyler)
#include "TestTranscriptStyler.moc"
