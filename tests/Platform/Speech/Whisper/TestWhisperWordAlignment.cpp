/*
 * Feeds small matrices and token lists to the functions that turn decoder attention into word
 * times, and compares the results with fixed answers. The path search and the median filter are
 * tested alone on flat row-major matrices. The word test then builds a whole block of attention
 * scores and checks text, start, end and confidence together. Each test body fetches its rows from
 * the function of the same name ending in _data, so the column names and types must agree on both
 * sides.
 */
#include "Platform/Speech/Whisper/WhisperTextDecoder.h"
#include "Platform/Speech/Whisper/WhisperWordAlignment.h"
#include "support/WhisperTinyVocabulary.h"

#include <QTest>

#include <cmath>

using Path = QList<QPair<int, int>>;

class TestWhisperWordAlignment : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dynamicTimeWarpingFindsTheCheapestPath_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<float>>("cost");
        QTest::addColumn<Path>("path");
        QTest::newRow("one cell") << 1 << QList<float> {5} << Path {{0, 0}};
        QTest::newRow("a cheap diagonal")
            << 3 << QList<float> {0, 1, 1, 1, 0, 1, 1, 1, 0} << Path {{0, 0}, {1, 1}, {2, 2}};
        // The rows are {0, 0, 1, 1} and {1, 1, 0, 0}: the path stays on token 0 for two frames,
        // then steps diagonally, for a total cost of 0.
        QTest::newRow("two tokens over four frames")
            << 2 << QList<float> {0, 0, 1, 1, 1, 1, 0, 0} << Path {{0, 0}, {0, 1}, {1, 2}, {1, 3}};
        // All three moves cost the same into the last cell: the move along time wins.
        QTest::newRow("a tie") << 2 << QList<float> {0, 0, 0, 0} << Path {{0, 0}, {1, 0}, {1, 1}};
        // A move down one token within the same frame is allowed too, so three tokens fit into two
        // frames.
        QTest::newRow("more tokens than frames")
            << 3 << QList<float> {0, 1, 0, 1, 1, 0} << Path {{0, 0}, {1, 0}, {2, 1}};
    }

    void dynamicTimeWarpingFindsTheCheapestPath()
    {
        QFETCH(int, rows);
        QFETCH(QList<float>, cost);
        QFETCH(Path, path);
        const std::vector<float> matrix(cost.begin(), cost.end());
        Path found;
        // The column count follows from the flat size: nine costs over three rows give three
        // columns.
        for (const auto& [row, column] :
            WhisperWordAlignment::dynamicTimeWarping(matrix, rows, int(cost.size()) / rows))
            found.append({row, column});
        QCOMPARE(found, path);
    }

    void theMedianFilterReflectsAtTheEdges_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<float>>("matrix");
        QTest::addColumn<QList<float>>("filtered");
        // The edge value itself is not repeated: left of 1 stands 9, so the first median is that
        // of 9, 1, 9. The last 3 sees 8 on both sides, not the 5 that opens the next row.
        QTest::newRow("width 3, two rows")
            << 3 << 5 << QList<float> {1, 9, 2, 8, 3, 5, 5, 0, 5, 5} << QList<float> {9, 2, 8, 3, 8, 5, 5, 5, 5, 5};
        QTest::newRow("width 7") << 7 << 5 << QList<float> {1, 9, 2, 8, 3} << QList<float> {8, 3, 8, 3, 8};
        // Half of width 7 reaches three places out, to index 3, which a row of three lacks, so the
        // row comes back unchanged.
        QTest::newRow("too short to filter") << 7 << 3 << QList<float> {1, 9, 2} << QList<float> {1, 9, 2};
    }

    void theMedianFilterReflectsAtTheEdges()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(QList<float>, matrix);
        QFETCH(QList<float>, filtered);
        std::vector<float> values(matrix.begin(), matrix.end());
        WhisperWordAlignment::medianFilter(values, int(values.size()) / columns, columns, width);
        QCOMPARE(QList<float>(values.begin(), values.end()), filtered);
    }

    void attentionPeaksGiveWordTimes_data()
    {
        QTest::addColumn<QList<int>>("tokens");
        QTest::addColumn<QList<float>>("probabilities");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QList<double>>("starts");
        QTest::addColumn<QList<double>>("ends");
        QTest::addColumn<QList<float>>("confidences");
        // " hello", " world", "." over four rows of attention, a quarter of the audio each.
        QTest::newRow("a closing mark joins the word before")
            << QList<int> {260, 265, '.'} << QList<float> {0.9f, 0.5f, 0.7f}
            << QStringList {QStringLiteral(" hello"), QStringLiteral(" world.")} << QList<double> {2.0, 2.5}
            << QList<double> {2.5, 3.0} << QList<float> {0.9f, 0.5f};
        // " h", then é in two byte tokens, then " world".
        QTest::newRow("a character split over tokens stays in its word")
            << QList<int> {256, 0xC3, 0xA9, 265} << QList<float> {0.6f, 0.3f, 0.3f, 0.8f}
            << QStringList {QStringLiteral(" hé"), QStringLiteral(" world")} << QList<double> {2.0, 3.2}
            << QList<double> {3.2, 3.6} << QList<float> {0.4f, 0.8f};
    }

    void attentionPeaksGiveWordTimes()
    {
        QFETCH(QList<int>, tokens);
        QFETCH(QList<float>, probabilities);
        QFETCH(QStringList, words);
        QFETCH(QList<double>, starts);
        QFETCH(QList<double>, ends);
        QFETCH(QList<float>, confidences);
        const auto tokenizer = WhisperTinyVocabulary::tokenizer();
        // The rows before the text keep zero scores; the text rows begin at this index.
        constexpr int startLength = 3;
        constexpr int audioFrames = 200;
        const int positions = audioFrames / 2;
        // One row more than there are tokens, so the last word's end has a following row to border
        // on.
        const int textRows = int(tokens.size()) + 1;
        // Two heads that agree: text row r attends to its share of the audio.
        WhisperAlignmentScores scores;
        scores.heads = 2;
        scores.tokens = startLength + textRows + 1;
        scores.positions = 1500;
        scores.scores.assign(size_t(scores.heads * scores.tokens * scores.positions), 0.0f);
        for (int head = 0; head < scores.heads; ++head) {
            for (int r = 0; r < textRows; ++r) {
                // The end of one row is the start of the next, so integer division leaves neither
                // gap nor overlap.
                const int from = r * positions / textRows;
                const int to = (r + 1) * positions / textRows;
                // Scores are laid out by head, then token row, then position. With 8 rows, head 1
                // and r = 0 start at (8 + 3) * 1500 = 16500.
                for (int p = from; p < to; ++p)
                    scores.scores[size_t((head * scores.tokens + startLength + r) * scores.positions + p)] = 8.0f;
            }
        }
        const std::vector<int> text(tokens.begin(), tokens.end());
        const std::vector<float> tokenProbabilities(probabilities.begin(), probabilities.end());
        const std::vector<WhisperWord> found
            = WhisperWordAlignment::words(scores, startLength, text, tokenProbabilities, audioFrames, 2.0, *tokenizer);
        QStringList texts;
        for (const WhisperWord& word : found)
            texts.append(word.text);
        // Comparing the texts first also settles the number of words, so the indexing below stays
        // in range.
        QCOMPARE(texts, words);
        for (qsizetype i = 0; i < words.size(); ++i) {
            // The 2.0 passed as offset is part of the expected times. The tolerance of 0.05 s is
            // two and a half positions.
            QVERIFY2(std::abs(found[size_t(i)].start - starts[i]) < 0.05,
                qPrintable(QString::number(found[size_t(i)].start)));
            QVERIFY2(
                std::abs(found[size_t(i)].end - ends[i]) < 0.05, qPrintable(QString::number(found[size_t(i)].end)));
            QVERIFY(std::abs(found[size_t(i)].probability - confidences[i]) < 1e-5f);
        }
    }
};

QTEST_GUILESS_MAIN(TestWhisperWordAlignment)
#include "TestWhisperWordAlignment.moc"
