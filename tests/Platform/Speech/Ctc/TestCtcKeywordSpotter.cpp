/*
 * Checks the keyword spotter on tiny log-probability matrices spelled as strings, where each
 * character is the token that one frame heard. Helpers turn such a string into a matrix and a
 * keyword into token ids, so expected scores can be counted by hand. The tests go from the score
 * of one window, to finding keywords in a whole matrix, to the spotter object running on a fake
 * acoustic model.
 */
#include "Fakes/FakeCtcAcousticModel.h"
#include "Platform/Speech/Ctc/CtcKeywordSpotter.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QTest>

#include <cmath>

namespace {

// Three tokens a, b, c and the blank "-". "a-bb" is a matrix of four frames, each sure of its
// token: log 0.9 for it, the rest shared among the others.
constexpr int kTokens = 3;
constexpr double kFrameSeconds = 0.08;
// A frame's four probabilities add up to one: 0.9 and three times 0.0333. In logs a frame costs
// about 0.105 where the path agrees with it and about 3.401 where it does not.
const float kSure = std::log(0.9f);
const float kUnsure = std::log(0.1f / kTokens);

// Values are laid out frame by frame, with kTokens + 1 columns each. The blank is the last column,
// so "-" maps to 3 and "a" to 0, and "-ab-" gives 16 values.
CtcLogProbs framesOf(const QString& frames)
{
    CtcLogProbs logProbs;
    logProbs.frameCount = int(frames.size());
    logProbs.columnCount = kTokens + 1;
    logProbs.frameDuration = kFrameSeconds;
    for (const QChar frame : frames) {
        const int heard = frame == QLatin1Char('-') ? kTokens : frame.unicode() - 'a';
        for (int column = 0; column <= kTokens; ++column)
            logProbs.values.push_back(column == heard ? kSure : kUnsure);
    }
    return logProbs;
}

// Does no range check, which the tests use: "d" becomes 3, one past the last token and the same
// number as the blank's column. A spotter has to refuse it as a keyword token.
std::vector<int> idsOf(const QString& tokens)
{
    std::vector<int> ids;
    for (const QChar token : tokens)
        ids.push_back(token.unicode() - 'a');
    return ids;
}

} // namespace

class TestCtcKeywordSpotter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The best path's score counted by hand: how many frames it takes against what they heard.
    void windowScores_data()
    {
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("tokens");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("end");
        // Counts the frames where the best path must take a token other than the one heard. It is
        // not read in rows that do not fit.
        QTest::addColumn<int>("unsureFrames");
        QTest::addColumn<bool>("fits");

        QTest::newRow("each frame as heard") << "-ab-"
                                             << "ab" << 0 << 4 << 0 << true;
        QTest::newRow("a token held over frames") << "aab"
                                                  << "ab" << 0 << 3 << 0 << true;
        // Three frames agree and the c is taken as b, so the score is 3 × -0.105 - 3.401, about
        // -3.72.
        QTest::newRow("a wrong token costs its frame") << "-ac-"
                                                       << "ab" << 0 << 4 << 1 << true;
        // Two a's in a row read as one: the second needs a blank between, taken from a frame
        // that heard a.
        QTest::newRow("a repeated token needs a blank between") << "aa"
                                                                << "aa" << 0 << 2 << 0 << false;
        // The only path is a, blank, a. The middle frame heard a but is taken as the blank, hence
        // one unsure frame.
        QTest::newRow("a repeat over three frames") << "aaa"
                                                    << "aa" << 0 << 3 << 1 << true;
        // Frames 2 to 5 are "-ab-". The c frames outside would add cost if they were counted.
        QTest::newRow("only the window's frames count") << "cc-ab-cc"
                                                        << "ab" << 2 << 6 << 0 << true;
        // The end of 9 is cut to the 3 frames there are, which leaves "ab" and two sure frames.
        QTest::newRow("a window past the end is cut") << "-ab"
                                                      << "ab" << 1 << 9 << 0 << true;
        QTest::newRow("more tokens than frames") << "ab"
                                                 << "abc" << 0 << 2 << 0 << false;
        QTest::newRow("an empty window") << "ab"
                                         << "ab" << 1 << 1 << 0 << false;
        QTest::newRow("no tokens") << "ab"
                                   << "" << 0 << 2 << 0 << false;
        QTest::newRow("a token the network lacks") << "ab"
                                                   << "ad" << 0 << 2 << 0 << false;
    }

    void windowScores()
    {
        QFETCH(QString, frames);
        QFETCH(QString, tokens);
        QFETCH(int, first);
        QFETCH(int, end);
        QFETCH(int, unsureFrames);
        QFETCH(bool, fits);
        const CtcLogProbs logProbs = framesOf(frames);
        const std::vector<int> ids = idsOf(tokens);
        const std::optional<float> score = CtcKeywordSpotter::windowScore(logProbs, first, end, ids);
        QCOMPARE(score.has_value(), fits);
        if (!fits)
            return;
        // Cuts the end just as the spotter is expected to. The score is a plain sum over the
        // window's frames, not an average, so the frame count matters.
        const int frameCount = std::min(end, logProbs.frameCount) - first;
        QVERIFY(std::abs(*score - ((frameCount - unsureFrames) * kSure + unsureFrames * kUnsure)) < 1e-4f);
    }

    void detections_data()
    {
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<float>("minimumScore");
        // "first-end" frames of each detection.
        QTest::addColumn<QStringList>("expected");

        // The end frame is exclusive: a is frame 2 and b is frame 3, which gives "2-4". The blanks
        // around them are not part of the detection.
        QTest::newRow("from its first token to its last") << "--ab--"
                                                          << "ab" << -1.0f << QStringList {"2-4"};
        QTest::newRow("blanks between its tokens") << "a--b"
                                                   << "ab" << -1.0f << QStringList {"0-4"};
        QTest::newRow("each place it is said") << "ab-c-ab"
                                               << "ab" << -1.0f << QStringList {"0-2", "5-7"};
        // b said over a frame that heard the blank costs about 3.4: within the minimum, then beyond it.
        QTest::newRow("a misheard token within the minimum") << "-a-c-"
                                                             << "abc" << -4.0f << QStringList {"1-4"};
        QTest::newRow("a misheard token beyond it") << "-a-c-"
                                                    << "abc" << -3.0f << QStringList {};
        // Four frames cost at most about 13.6 in all, so a minimum of -100 would admit any path.
        // Finding nothing has to come from refusing the token itself.
        QTest::newRow("a keyword the network cannot spell") << "-ab-"
                                                            << "ad" << -100.0f << QStringList {};
    }

    void detections()
    {
        QFETCH(QString, frames);
        QFETCH(QString, keyword);
        QFETCH(float, minimumScore);
        QFETCH(QStringList, expected);
        const std::vector<CtcDetection> detections = CtcKeywordSpotter::detect(
            framesOf(frames), {CtcKeyword {QStringLiteral("Term"), idsOf(keyword)}}, minimumScore);
        QStringList found;
        for (const CtcDetection& detection : detections) {
            found.append(QStringLiteral("%1-%2").arg(detection.firstFrame).arg(detection.endFrame));
            QCOMPARE(detection.term, QStringLiteral("Term"));
            // Times are frame numbers times the frame length, so a detection from frame 5 to 7
            // runs from 0.40 to 0.56 seconds.
            QCOMPARE(detection.start, detection.firstFrame * kFrameSeconds);
            QCOMPARE(detection.end, detection.endFrame * kFrameSeconds);
            QVERIFY(detection.score >= minimumScore);
        }
        // Compares the order too: detections of the keyword are expected from left to right.
        QCOMPARE(found, expected);
    }

    void spottingGivesTheNetworksLogProbsAndItsDetections()
    {
        const auto model = std::make_shared<FakeCtcAcousticModel>(kTokens);
        model->heard = framesOf(QStringLiteral("-ab-"));
        const CtcKeywordSpotter spotter(model, kTokens);
        // The samples are silence, so the detection can only come from the matrix set on the
        // model. Their count is checked to show that the audio reached it.
        const std::vector<float> samples(5120, 0.0f);
        const CtcSpotting spotting = spotter.spotWithLogProbs(
            samples, {CtcKeyword {QStringLiteral("ab"), idsOf(QStringLiteral("ab"))}}, -20.0f);
        QCOMPARE(model->heardSamples, samples.size());
        QCOMPARE(spotting.logProbs.frameCount, 4);
        QCOMPARE(spotting.detections.size(), size_t(1));
        QCOMPARE(spotting.detections[0].firstFrame, 1);
        // The vocabulary size must match the model's, and a mismatch has to fail at construction,
        // before any audio is run.
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, CtcKeywordSpotter(model, kTokens + 1));
        // The spotter shares this model, so the change reaches it after construction. A matrix
        // with 3 columns has no room for the blank and must be rejected even with no keywords to
        // look for.
        model->heard.columnCount = kTokens;
        QVERIFY_THROWS_EXCEPTION(SpeechEngineError, spotter.spotWithLogProbs(samples, {}, -20.0f));
    }
};

QTEST_GUILESS_MAIN(TestCtcKeywordSpotter)
#include "TestCtcKeywordSpotter.moc"
