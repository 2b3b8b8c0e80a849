#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyRescorer.h"
#include "Engine/Vocabulary/TermSimilarity.h"
#include "Engine/Vocabulary/TermTokenizer.h"
#include "Fakes/FakeTermAcoustics.h"

#include <QSet>
#include <QTest>

namespace {

constexpr double kMinimumSimilarity = 0.4;

// Words 0.3 s apart from 0.4 s on.
std::vector<TokenTiming> timingsOf(const QString& transcript)
{
    std::vector<TokenTiming> tokens;
    double at = 0.4;
    for (const QString& word : transcript.split(QLatin1Char(' '))) {
        tokens.push_back(TokenTiming {QLatin1Char(' ') + word, 1, at, at + 0.3, 0.9f});
        at += 0.3;
    }
    return tokens;
}

// "Mirvane=mir vain|mirvain": a term and its aliases.
VocabularyTerm termOf(const QString& spelling)
{
    const QStringList parts = spelling.split(QLatin1Char('='));
    VocabularyTerm term {parts[0], std::nullopt, std::vector<int> {1}};
    if (parts.size() > 1)
        term.aliases = parts[1].split(QLatin1Char('|'));
    return term;
}

// The spans spelled like a term as the similarity defines it, the term itself excepted: those
// the rescorer has to align.
QSet<QString> spansSpelledLikeATerm(const QStringList& words, const QList<VocabularyTerm>& terms)
{
    QSet<QString> spans;
    for (const VocabularyTerm& term : terms) {
        if (TermSimilarity::squish(term.text).size() < 3)
            continue;
        QStringList spellings {term.text};
        spellings += term.aliases.value_or(QStringList {});
        qsizetype longest = 0;
        for (const QString& spelling : spellings)
            longest = std::max(longest, TermSimilarity::normalizedWords(spelling).size());
        for (qsizetype count = 1; count <= std::min(words.size(), longest + 1); ++count) {
            for (qsizetype first = 0; first + count <= words.size(); ++first) {
                const QString span = words.mid(first, count).join(QLatin1Char(' '));
                double best = 0;
                for (const QString& spelling : spellings)
                    best = std::max(best, TermSimilarity::squishedSimilarity(span, spelling));
                if (best >= kMinimumSimilarity && TermSimilarity::squish(span) != TermSimilarity::squish(term.text))
                    spans.insert(span);
            }
        }
    }
    return spans;
}

// A letter a token (a to z are 0 to 25), the word boundary 26, the blank 27.
class LetterTokenizer final : public TermTokenizer
{
public:
    std::vector<int> encode(const QString& text, bool withWordBoundaries) const override
    {
        std::vector<int> ids;
        for (const QString& word : text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (withWordBoundaries)
                ids.push_back(26);
            for (const QChar letter : word)
                ids.push_back(letter.unicode() - 'a');
        }
        return ids;
    }
};

constexpr double kFrameSeconds = 0.02;

// What a letter network hears in 3.0 s when "mister@0.4 dashwood@0.7 had@1.3" is said: each
// word's tokens spread over its time (to the next word's start, the last 0.3 s long), one sure
// frame each (log 0.9), the blank elsewhere.
CtcLogProbs spokenLetters(const QString& script)
{
    const LetterTokenizer tokenizer;
    CtcLogProbs logProbs {150, 28, kFrameSeconds, {}};
    std::vector<int> heard(150, 27);
    const QStringList words = script.split(QLatin1Char(' '));
    for (qsizetype w = 0; w < words.size(); ++w) {
        const QStringList parts = words[w].split(QLatin1Char('@'));
        const double start = parts[1].toDouble();
        const double end = w + 1 < words.size() ? words[w + 1].split(QLatin1Char('@'))[1].toDouble() : start + 0.3;
        const std::vector<int> ids = tokenizer.encode(parts[0], true);
        for (size_t i = 0; i < ids.size(); ++i)
            heard[size_t((start + (double(i) + 0.5) * (end - start) / double(ids.size())) / kFrameSeconds)] = ids[i];
    }
    for (const int column : heard) {
        for (int c = 0; c < 28; ++c)
            logProbs.values.push_back(c == column ? std::log(0.9f) : std::log(0.1f / 27));
    }
    return logProbs;
}

} // namespace

class TestVocabularyRescorer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void candidatesAreTheSpansSpelledLikeATerm_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QStringList>("spellings");
        QTest::newRow("repeated letters") << "anna bell rang at noon" << QStringList {"Annabel"};
        QTest::newRow("an alias of two words") << "open mir vain now" << QStringList {"Mirvane=mir vain"};
        // A letter with a combining mark is another character than the composed one.
        QTest::newRow("composed and combining letters")
            << QStringLiteral("zoe\u0308 and zoey said") << QStringList {QStringLiteral("Zo\u00eb")};
        QTest::newRow("spans too short or too long to be alike")
            << "ab abc abcd abcdefghijklmn xyz" << QStringList {"Abcdefgh"};
        QTest::newRow("a term too short is never proposed") << "jo and joe" << QStringList {"Jo"};
        QTest::newRow("several terms") << "elinor and mary anne dash wood"
                                       << QStringList {"Dashwood", "Elinor", "Marianne=mary ann"};
    }

    void candidatesAreTheSpansSpelledLikeATerm()
    {
        QFETCH(QString, transcript);
        QFETCH(QStringList, spellings);
        QList<VocabularyTerm> terms;
        QSet<QString> termTexts;
        for (const QString& spelling : spellings) {
            terms.append(termOf(spelling));
            termTexts.insert(terms.back().text);
        }
        const auto acoustics = std::make_shared<FakeTermAcoustics>();
        const VocabularyRescorer rescorer(acoustics, VocabularyContext {terms});
        const std::vector<TokenTiming> tokens = timingsOf(transcript);
        const AudioSamples samples(64000, 0.0f);
        const QSet<QString> expected = spansSpelledLikeATerm(transcript.split(QLatin1Char(' ')), terms);

        // Plain, then with spelling similarities kept, then answered by what was kept.
        SpanSimilarityMemo similarities;
        for (SpanSimilarityMemo* kept : {static_cast<SpanSimilarityMemo*>(nullptr), &similarities, &similarities}) {
            acoustics->aligned.clear();
            rescorer.rescore(transcript, tokens, samples, {}, 4.5f, 0.1, kMinimumSimilarity, nullptr, kept);
            QSet<QString> aligned(acoustics->aligned.begin(), acoustics->aligned.end());
            aligned.subtract(termTexts);
            QCOMPARE(aligned, expected);
        }
    }

    // The term's tokens found in the frames make a candidate of the words over them however they
    // are spelled; each reading scores its best path over the words' frames and the margin.
    void tokenLevelCandidatesAndScores_data()
    {
        QTest::addColumn<QString>("spokenScript");
        QTest::addColumn<bool>("proposed");
        QTest::newRow("the term heard over unlike words") << "mister@0.4 dashwood@0.7 had@1.3" << true;
        QTest::newRow("the words heard as transcribed") << "mister@0.4 guess@0.7 what@1.0 had@1.3" << false;
    }

    void tokenLevelCandidatesAndScores()
    {
        QFETCH(QString, spokenScript);
        QFETCH(bool, proposed);
        const LetterTokenizer tokenizer;
        VocabularyTerm term {
            QStringLiteral("Dashwood"), std::nullopt, tokenizer.encode(QStringLiteral("Dashwood"), true)};
        const VocabularyRescorer rescorer(nullptr, VocabularyContext {{term}});
        const CtcLogProbs logProbs = spokenLetters(spokenScript);
        const QString transcript = QStringLiteral("mister guess what had");
        const RescoringOutput output = rescorer.rescoreTokenLevel(
            transcript, timingsOf(transcript), logProbs, tokenizer, 4.5f, 0.1, kMinimumSimilarity);
        const auto result = std::find_if(output.results.begin(), output.results.end(),
            [](const RescoringResult& r) { return r.proposal.originalSpan == QStringLiteral("guess what"); });
        QCOMPARE(result != output.results.end(), proposed);
        if (!proposed) {
            QCOMPARE(output.text, transcript);
            return;
        }
        // "guess what" is said from 0.7 to 1.3 s: frames 30 to 70 with the margin.
        const std::optional<float> original
            = CtcKeywordSpotter::windowScore(logProbs, 30, 70, tokenizer.encode(QStringLiteral("guess what"), true));
        const std::optional<float> acoustic = CtcKeywordSpotter::windowScore(logProbs, 30, 70, *term.tokenIds);
        QVERIFY(original && acoustic);
        QCOMPARE(result->proposal.originalScore, *original);
        // Nine tokens: the bias is 4.5 × (1 + 0.3 log2 3).
        QVERIFY(std::abs(*result->proposal.replacementScore - (*acoustic + 4.5f * (1.0f + 0.3f * std::log2(3.0f))))
            < 1e-4f);
        QVERIFY(result->shouldReplace);
        QCOMPARE(output.text, QStringLiteral("mister Dashwood had"));
    }
};

QTEST_GUILESS_MAIN(TestVocabularyRescorer)
#include "TestVocabularyRescorer.moc"
