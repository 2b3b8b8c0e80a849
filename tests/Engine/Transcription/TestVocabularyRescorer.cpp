#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/VocabularyRescorer.h"
#include "Engine/Vocabulary/TermSimilarity.h"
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
};

QTEST_GUILESS_MAIN(TestVocabularyRescorer)
#include "TestVocabularyRescorer.moc"
