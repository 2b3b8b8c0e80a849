/*
 * Checks whether a proposed replacement of a spoken span by a vocabulary term is accepted. The
 * decision test runs the whole rule set and compares the verdict and the exact log lines, so the
 * wording and rounding of the messages are fixed here too. The lines give lengths in characters
 * instead of the words themselves. The other tests pin the score bias, the word confidence and the
 * matching of terms and aliases separately.
 */
#include "Engine/Vocabulary/ReplacementAcceptance.h"
#include "Fakes/FakeTermTokenizer.h"
#include "Platform/Foundation/Log.h"

#include <QTest>
#include <cmath>

using namespace ReplacementAcceptance;

namespace {

// This is the bias for terms of up to three tokens; longer terms get more.
constexpr float base = 4.5f;

// The entries differ in their aliases: Mirvane has one, John has an empty list and the others have
// none set. New York is the one term of two words.
QList<VocabularyTerm> vocabulary()
{
    return {
        {QStringLiteral("Mirvane"), QStringList {QStringLiteral("mir vain")}, std::nullopt},
        {QStringLiteral("Shawn"), std::nullopt, std::nullopt},
        {QStringLiteral("John"), QStringList {}, std::nullopt},
        {QStringLiteral("New York"), std::nullopt, std::nullopt},
        {QStringLiteral("Kubernetes"), std::nullopt, std::nullopt},
    };
}

// Confidence words from "word" (sure) and "word?" (unsure) pieces.
QList<ConfidenceWord> spoken(const QString& description)
{
    QList<ConfidenceWord> words;
    // Skipping empty parts makes an empty utterance give no words at all instead of one empty
    // word.
    for (QString piece : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool unsure = piece.endsWith(QLatin1Char('?'));
        if (unsure)
            piece.chop(1);
        // "vain?" becomes vain with confidence 0.3, which counts as unsure; a piece without the
        // mark gets 0.95 and counts as confident.
        words.append({piece, unsure ? 0.3f : 0.95f, 0, 0});
    }
    return words;
}

} // namespace

class TestReplacementAcceptance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        QTest::addColumn<QString>("span");
        QTest::addColumn<QString>("replacement");
        // The unbiased acoustic gain of the replacement; NaN: no replacement score.
        QTest::addColumn<float>("gain");
        QTest::addColumn<QString>("utterance");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("log");
        // NaN serves as the mark for a missing score because no real gain can have that value.
        const float none = std::nanf("");
        // Returns a list instead of a string so that rows expecting two messages can join them
        // with a plus sign.
        const auto line = [](const char* text) { return QStringList {QStringLiteral("mirvane: ") + text}; };

        // Neither a gain of 50 nor unsure words help, because "said" would be lost.
        QTest::newRow("span already holds the term")
            << "mirvane said"
            << "Mirvane" << 50.0f << "mirvane? said?" << false
            << line("custom-words rejected (12 chars) → (7 chars) (span already contains the term; replacing would "
                    "delete its neighbors).");
        QTest::newRow("alias wins against every score")
            << "mir vain"
            << "Mirvane" << -50.0f << "mir vain" << true << line("custom-words alias match (8 chars) → (7 chars).");
        // Words that sound the same may even lose up to 3.00 acoustically, provided the original
        // was unsure.
        QTest::newRow("homophone rescue") << "Sean"
                                          << "Shawn" << -2.0f << "hi Sean?" << true
                                          << line("custom-words homophone rescue (4 chars) → (5 chars) (phonetically "
                                                  "identical, low-confidence original, acoustic Δ -2.00 ≥ -3.00).");
        // At -4.00 the rescue fails without a message, and the usual rule for single words asks
        // for a gain of 2.00. Two edits over five letters give the similarity of 0.60.
        QTest::newRow("homophone too weak, then risky single word")
            << "Sean"
            << "Shawn" << -4.0f << "Sean?" << false
            << line("custom-words rejected risky single-word replacement (4 chars) → (5 chars) (similarity 0.60, "
                    "unbiased acoustic Δ -4.00 < required 2.00).");
        // With no confident word in the span the required gain is 1.00, as the mirror rows show.
        // The confident "the" raises it to 2.00, and reaching the limit exactly is enough.
        QTest::newRow("acoustic rescue over one confident word")
            << "the mir vain"
            << "Mirvane" << 2.0f << "the mir? vain?" << true
            << line("custom-words acoustic rescue (12 chars) → (7 chars) (low-confidence original, similarity 0.50, "
                    "unbiased acoustic Δ 2.00 ≥ 2.00).");
        // A failed rescue does not end the decision: it logs its reason, then the similarity rule
        // rejects with a second line.
        QTest::newRow("rescue would delete a confident word")
            << "the mir vain"
            << "Mirvane" << 1.5f << "the mir? vain?" << false
            << (line("custom-words rescue withheld (12 chars) → (7 chars) (would delete 1 confident word(s): Δ 1.50 < "
                     "required 2.00).")
                   + line("custom-words rejected (12 chars) → (7 chars) (similarity 0.50 too low)."));
        // Four edits over seven letters give 0.43. The phonetic limit of 0.70 stops the rescue
        // whatever the gain, and the message records how the gain would have decided.
        QTest::newRow("sounds unlike, would have been accepted")
            << "mirror"
            << "Mirvane" << 5.0f << "mirror?" << false
            << (line("custom-words rescue withheld (6 chars) → (7 chars) (phonetic similarity 0.50 < 0.70; acoustic "
                     "Δ 5.00 vs required 1.00 → would have ACCEPTED).")
                   + line("custom-words rejected (6 chars) → (7 chars) (similarity 0.43 too low)."));
        QTest::newRow("sounds unlike, would have been rejected")
            << "mirror"
            << "Mirvane" << 0.5f << "mirror?" << false
            << (line("custom-words rescue withheld (6 chars) → (7 chars) (phonetic similarity 0.50 < 0.70; acoustic "
                     "Δ 0.50 vs required 1.00 → would have rejected).")
                   + line("custom-words rejected (6 chars) → (7 chars) (similarity 0.43 too low)."));
        // Quill is not in the vocabulary, so its bias cannot be worked out and the message reports
        // no gain although the row sets 9.00.
        QTest::newRow("unsure span without a vocabulary term")
            << "zorro"
            << "Quill" << 9.0f << "zorro?" << false
            << (line("custom-words rescue withheld (5 chars) → (5 chars) (phonetic similarity 0.00 < 0.70; no vocab "
                     "term — acoustic Δ unavailable).")
                   + line("custom-words rejected (5 chars) → (5 chars) (similarity 0.00 too low)."));
        // One edit over four letters gives 0.75, which is not close enough by itself; the gain of
        // 2.00 decides. This kind of acceptance writes no log line.
        QTest::newRow("single word wins on acoustics") << "jon"
                                                       << "John" << 2.0f << "jon" << true << QStringList {};
        QTest::newRow("single word short of the gain")
            << "jon"
            << "John" << 1.99f << "jon" << false
            << line("custom-words rejected risky single-word replacement (3 chars) → (4 chars) (similarity 0.75, "
                    "unbiased acoustic Δ 1.99 < required 2.00).");
        // A missing score counts as minus infinity, so it also fails the homophone limit of -3.00
        // despite the unsure word.
        QTest::newRow("no replacement score never wins on acoustics")
            << "jon"
            << "John" << none << "jon?" << false
            << line("custom-words rejected risky single-word replacement (3 chars) → (4 chars) (similarity 0.75, "
                    "unbiased acoustic Δ -inf < required 2.00).");
        // One edit over ten letters is close enough to be accepted without any acoustic score,
        // unlike jon and John at 0.75.
        QTest::newRow("no replacement score, looks alike") << "kubernetis"
                                                           << "Kubernetes" << none << "" << true << QStringList {};
        // The gain demanded of risky single words does not apply to a term of two words, so even
        // -20.00 does no harm.
        QTest::newRow("multi-word term looks alike") << "new yolk"
                                                     << "New York" << -20.0f << "" << true << QStringList {};
        // Jonny is missing from the vocabulary, and no gain makes up for that.
        QTest::newRow("unknown single-word term")
            << "jon"
            << "Jonny" << 10.0f << "jon" << false
            << line("custom-words rejected (3 chars) → (5 chars) (unknown term).");
    }

    void decision()
    {
        QFETCH(QString, span);
        QFETCH(QString, replacement);
        QFETCH(float, gain);
        QFETCH(QString, utterance);
        QFETCH(bool, accepted);
        QFETCH(QStringList, log);
        const FakeTermTokenizer tokenizer;
        // Any finite value would do, since the rules look at the difference between the two
        // scores.
        const float originalScore = -7.25f;
        RescoringProposal proposal {span, originalScore, replacement, std::nullopt};
        if (!std::isnan(gain)) {
            // Add back the bias the rescorer would have given the term.
            const auto term = ReplacementAcceptance::term(replacement, vocabulary())
                                  .value_or(VocabularyTerm {replacement, std::nullopt, std::nullopt});
            // Unbiasing a score of 0 returns the negative bias, so subtracting that from 0 gives
            // the bias itself.
            const float bias = 0 - unbiasedReplacementScore(0.0f, term, tokenizer, base);
            // With a gain of 2 and a bias of 4.5 the score is -0.75. Taking the bias off leaves
            // -5.25, which is 2 above the original.
            proposal.replacementScore = originalScore + gain + bias;
        }
        LogCapture capture;
        QCOMPARE(isAcceptableReplacement(proposal, vocabulary(), tokenizer, base, spoken(utterance)), accepted);
        QCOMPARE(capture.lines(), log);
    }

    // Without a replacement text the answer is no, and nothing is logged, even though the span is
    // a known alias and the score is high.
    void withoutReplacementNothingHappens()
    {
        LogCapture capture;
        QVERIFY(!isAcceptableReplacement(
            {QStringLiteral("mir vain"), 0, std::nullopt, 100.0f}, vocabulary(), FakeTermTokenizer(), base, {}));
        QVERIFY(capture.lines().isEmpty());
    }

    // The largest of the three counts decides. Up to three tokens the bias is the base; above that
    // the expected values follow base × (1 + log10(n / 3)), so six tokens give 4.5 × 1.301 = 5.85.
    void unbiasedScore_data()
    {
        QTest::addColumn<int>("ids");
        QTest::addColumn<int>("withBoundaries");
        QTest::addColumn<int>("without");
        QTest::addColumn<double>("bias");
        QTest::newRow("up to three tokens") << 3 << 2 << 1 << 4.5;
        QTest::newRow("four") << 0 << 4 << 2 << 5.06;
        QTest::newRow("five from the ids") << 5 << 2 << 2 << 5.50;
        QTest::newRow("six") << 1 << 2 << 6 << 5.85;
        QTest::newRow("twelve") << 0 << 12 << 0 << 7.20;
        QTest::newRow("no counts at all") << 0 << 0 << 0 << 4.5;
    }

    void unbiasedScore()
    {
        QFETCH(int, ids);
        QFETCH(int, withBoundaries);
        QFETCH(int, without);
        QFETCH(double, bias);
        VocabularyTerm term {QStringLiteral("x"), std::nullopt, std::nullopt};
        // Only the length of the list matters. For 0 the ids stay unset, so the tokenizer's counts
        // are used alone.
        if (ids > 0)
            term.tokenIds = std::vector<int>(ids, 3);
        const float unbiased = unbiasedReplacementScore(10.0f, term, FakeTermTokenizer(withBoundaries, without), base);
        // The expected biases are rounded to two decimals, hence the tolerance.
        QVERIFY2(std::abs(unbiased - (10.0 - bias)) < 0.01, qPrintable(QString::number(unbiased)));
        QCOMPARE(unbiasedReplacementScore(std::nullopt, term, FakeTermTokenizer(1, 1), base),
            -std::numeric_limits<float>::infinity());
    }

    // The low column counts the unsure words of the span, the confident column all its other
    // words.
    void spanConfidence_data()
    {
        QTest::addColumn<QString>("span");
        QTest::addColumn<QString>("utterance");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("confident");
        // A word the utterance does not mention counts as confident, so missing data makes a
        // replacement harder.
        QTest::newRow("no words known") << "the mir vain"
                                        << "" << 0 << 3;
        QTest::newRow("some unsure") << "the mir vain"
                                     << "the mir? vain?" << 2 << 1;
        // Commas are ignored, and one unsure entry covers both occurrences in the span.
        QTest::newRow("repeats counted") << "vain, vain"
                                         << "vain?" << 2 << 0;
        // A single unsure occurrence is enough, although the first mir was sure. Case, quotes and
        // commas play no part in the match.
        QTest::newRow("unsure anywhere in the utterance") << "Mir"
                                                          << "mir so \"Mir,\"?" << 1 << 0;
        QTest::newRow("span without words") << "--"
                                            << "a?" << 0 << 0;
    }

    void spanConfidence()
    {
        QFETCH(QString, span);
        QFETCH(QString, utterance);
        QFETCH(int, low);
        QFETCH(int, confident);
        // The qualified name is needed because the test method of the same name hides the function
        // inside this class.
        QCOMPARE(ReplacementAcceptance::spanConfidence(span, spoken(utterance)), (SpanConfidence {low, confident}));
    }

    void termsAndAliases()
    {
        QVERIFY(spanStrictlyContainsTerm(QStringLiteral("so mirvane, said"), QStringLiteral("Mirvane")));
        // A span equal to the term has no neighbors to lose, so it does not count as strictly
        // containing it.
        QVERIFY(!spanStrictlyContainsTerm(QStringLiteral("Mirvane"), QStringLiteral("mirvane")));
        // The words of a term must stand next to each other.
        QVERIFY(!spanStrictlyContainsTerm(QStringLiteral("new said york"), QStringLiteral("New York")));
        // A term of punctuation alone has no words and is contained in nothing.
        QVERIFY(!spanStrictlyContainsTerm(QStringLiteral("a b"), QStringLiteral("--")));
        // Hyphen and space are treated alike when looking up a term, but one word of a longer term
        // is not enough to find it.
        QCOMPARE(term(QStringLiteral("new-york"), vocabulary())->text, QStringLiteral("New York"));
        QVERIFY(!term(QStringLiteral("York"), vocabulary()));
        QVERIFY(explicitlyMatchesAlias(QStringLiteral("Mir-Vain"), vocabulary().at(0)));
        // The term's own spelling is not an alias of itself.
        QVERIFY(!explicitlyMatchesAlias(QStringLiteral("Shawn"), vocabulary().at(1)));
    }
};

QTEST_GUILESS_MAIN(TestReplacementAcceptance)
#include "TestReplacementAcceptance.moc"
