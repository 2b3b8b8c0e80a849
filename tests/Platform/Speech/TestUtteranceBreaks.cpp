/*
 * Builds synthetic audio from a string with one character per window, feeds it piece by piece to
 * UtteranceBreaks and compares the cuts with the expected ones. The breaks object carries its
 * state from piece to piece, so the pieces must arrive in stream order. A cut comes either from a
 * pause or, when none comes for too long, from the quietest window, and its lead differs between
 * the two.
 */
#include "Platform/Speech/UtteranceBreaks.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

constexpr size_t kPiece = 8000;
constexpr size_t kWindow = UtteranceBreaks::kWindowSamples;
using Cut = std::pair<qsizetype, qsizetype>;

// A stream described window by window: 'S' speech, 's' softer speech, '.' silence.
std::vector<int16_t> stream(const QByteArray& windows)
{
    std::vector<int16_t> samples;
    for (const char window : windows) {
        // Silence is a faint tone rather than zeros. The sine's phase is the running sample count,
        // so it goes on without a jump from window to window.
        const double amplitude = window == 'S' ? 3000.0 : window == 's' ? 1200.0 : 60.0;
        for (size_t i = 0; i < kWindow; ++i)
            samples.push_back(int16_t(amplitude * std::sin(double(samples.size()) * 0.21)));
    }
    return samples;
}

// Made signed to match Cut.
constexpr qsizetype kPauseLead = qsizetype(UtteranceBreaks::kPauseLeadSamples);
constexpr qsizetype kOverlap = qsizetype(UtteranceBreaks::kOverlapSamples);

// Where the breaks fall, in samples from the stream's start, fed in the stream's pieces, and
// how much each next utterance hears again.
QList<Cut> breaks(const std::vector<int16_t>& samples)
{
    // One object for the whole stream, as a pause or an utterance can span several pieces.
    UtteranceBreaks breaks;
    QList<Cut> cuts;
    for (size_t at = 0; at < samples.size(); at += kPiece) {
        const std::span<const int16_t> piece(samples.data() + at, std::min(kPiece, samples.size() - at));
        // The cut is given from the start of its piece, so the piece's offset is added: 800 in the
        // piece at 40000 is 40800. A piece yields at most one cut.
        if (const std::optional<UtteranceCut> cut = breaks.next(piece))
            cuts.append({qsizetype(at + cut->at), qsizetype(cut->lead)});
    }
    return cuts;
}

QByteArray repeated(const char* pattern, int times)
{
    return QByteArray(pattern).repeated(times);
}

} // namespace

class TestUtteranceBreaks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cutsWherePausesAndLengthSay_data()
    {
        QTest::addColumn<QByteArray>("windows");
        QTest::addColumn<QList<Cut>>("cuts");
        const auto at = [](int windows) { return qsizetype(windows) * qsizetype(kWindow); };

        // The third quiet window completes the pause, so the cut falls at its end: 22 + 3 = 25.
        QTest::newRow("a pause after two seconds ends the utterance as it completes")
            << repeated("S", 22) + "..." + repeated("S", 10) << QList<Cut> {{at(25), kPauseLead}};
        QTest::newRow("a pause too early is no end") << repeated("S", 10) + "..." + repeated("S", 10) << QList<Cut> {};
        // Again the third quiet window decides, 23 + 3 = 26, though a fourth follows.
        QTest::newRow("a pause across two pieces")
            << repeated("S", 23) + "...." + repeated("S", 10) << QList<Cut> {{at(26), kPauseLead}};
        // Speech between the gaps starts the count of quiet windows again, so two and two don't
        // make a pause.
        QTest::newRow("two short quiet gaps are no pause")
            << repeated("S", 22) + "..S..S" + repeated("S", 10) << QList<Cut> {};
        // The second pause ends at window 38, only 13 after the cut at 25, which is too early to
        // end an utterance.
        QTest::newRow("the utterance counts from the last cut") << repeated("S", 22) + "..." + repeated("S", 10) + "..."
                + repeated("S", 10) << QList<Cut> {{at(25), kPauseLead}};
        // Six seconds without a pause: the piece that reaches them is cut in its quietest window.
        QTest::newRow("too long without a pause") << repeated("S", 57) + "SSsSS" + repeated("S", 10)
                                                  << QList<Cut> {{at(59) + qsizetype(kWindow / 2), kOverlap}};
        // The quiet windows are numbers 57 and 57 + 1 + 59 = 117, each cut in its middle, so the
        // second cut comes sixty windows after the first.
        QTest::newRow("the next long one counts from the cut")
            << repeated("S", 57) + "s" + repeated("S", 59) + "s" + repeated("S", 10)
            << QList<Cut> {{at(57) + qsizetype(kWindow / 2), kOverlap}, {at(117) + qsizetype(kWindow / 2), kOverlap}};
    }

    void cutsWherePausesAndLengthSay()
    {
        QFETCH(QByteArray, windows);
        QFETCH(QList<Cut>, cuts);
        QCOMPARE(breaks(stream(windows)), cuts);
    }
};

QTEST_GUILESS_MAIN(TestUtteranceBreaks)
#include "TestUtteranceBreaks.moc"
