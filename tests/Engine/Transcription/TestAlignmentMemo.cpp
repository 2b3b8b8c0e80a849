/*
 * Checks when a kept alignment score may stand in for a new alignment. The fake acoustics record
 * each call they get, so the tests can tell an answer from the memo from a fresh one.
 */
#include "Engine/Transcription/AlignmentMemo.h"
#include "Fakes/FakeTermAcoustics.h"

#include <QTest>

namespace {

const std::vector<float> kSamples(32000, 0.0f);

} // namespace

class TestAlignmentMemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Start, end and words together form the key, and a change in any one of them must lead to a
    // new alignment.
    void aKeptScoreAnswersOnlyItsOwnKey_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("fits");
        QTest::addColumn<bool>("alignedAgain");
        QTest::newRow("the same call") << 1.0 << 1.4 << "near vain" << true << false;
        QTest::newRow("the same call, kept as not fitting") << 1.0 << 1.4 << "near vain" << false << false;
        QTest::newRow("a slice that starts elsewhere") << 0.9 << 1.4 << "near vain" << true << true;
        QTest::newRow("a slice that ends elsewhere") << 1.0 << 1.5 << "near vain" << true << true;
        QTest::newRow("other words") << 1.0 << 1.4 << "Mirvane" << true << true;
    }

    void aKeptScoreAnswersOnlyItsOwnKey()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(QString, words);
        QFETCH(bool, fits);
        QFETCH(bool, alignedAgain);
        FakeTermAcoustics acoustics;
        // No value means that the words do not fit. That is an answer too and has to be kept like
        // a score.
        acoustics.defaultScore = fits ? std::optional(-12.5f) : std::nullopt;
        AlignmentMemo memo;
        const std::optional<float> first = memo.score(acoustics, kSamples, 1.0, 1.4, QStringLiteral("near vain"));
        // What the acoustics would say now differs from what was kept.
        acoustics.defaultScore = -40.0f;
        const std::optional<float> second = memo.score(acoustics, kSamples, start, end, words);
        // One alignment means that the second call was a hit and returns the first answer; two
        // mean a miss, which returns the new -40.
        QCOMPARE(acoustics.aligned.size(), alignedAgain ? 2 : 1);
        QCOMPARE(memo.hits(), alignedAgain ? 0 : 1);
        QCOMPARE(second, alignedAgain ? std::optional(-40.0f) : first);
    }

    // Without words there is no key, so the same call made twice is aligned twice and leaves
    // nothing in the memo.
    void aCallWithoutAKeyIsNeverKept()
    {
        FakeTermAcoustics acoustics;
        AlignmentMemo memo;
        memo.score(acoustics, kSamples, 1.0, 1.4, QString());
        memo.score(acoustics, kSamples, 1.0, 1.4, QString());
        QCOMPARE(acoustics.aligned.size(), 2);
        QCOMPARE(memo.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestAlignmentMemo)
#include "TestAlignmentMemo.moc"
