/*
 * Runs a table of short texts through MergeGate's static checks, with one row per rule or near
 * miss. A row gives the text and two expected answers: whether it holds a correction marker, and
 * whether a later sentence restates a day or time differently. The third check, passes, gets no
 * column because its answer follows from the other two. To cover a new gate rule, add a row that
 * triggers it and a neighbour that just fails to.
 */
#include "Engine/Formatting/MergeGate.h"

#include <QTest>

// Which texts reach the merge model: correction markers, and a following sentence that
// restates a different weekday or time about the same thing.
class TestMergeGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gate_data()
    {
        // The flags are independent columns, so a row also pins the check that must stay quiet. A
        // text that trips the wrong one fails even though passes would agree.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("restated");

        QTest::newRow("marker no as a whole word") << QStringLiteral("I have no idea.") << true << false;
        QTest::newRow("no inside a word") << QStringLiteral("Nothing to report.") << false << false;
        QTest::newRow("marker in capitals") << QStringLiteral("ACTUALLY, call Bob.") << true << false;
        QTest::newRow("two-word marker") << QStringLiteral("Send it, scratch that, keep it.") << true << false;
        // Differs from the row above by one extra space between the two words, which is enough to
        // lose the marker.
        QTest::newRow("two-word marker needs one space") << QStringLiteral("Send it, scratch  that.") << false << false;
        QTest::newRow("my bad") << QStringLiteral("Friday, my bad, Monday.") << true << false;
        QTest::newRow("different weekdays, shared word")
            << QStringLiteral("Meet on Monday. Meet on Tuesday.") << false << true;
        QTest::newRow("additive cue in the later sentence")
            << QStringLiteral("Meet on Monday. Also meet on Tuesday.") << false << false;
        QTest::newRow("different times, nothing shared")
            << QStringLiteral("Lunch at 1 pm. Dinner at 7 pm.") << false << false;
        QTest::newRow("different times, shared word") << QStringLiteral("Call at 3 pm. Call at 4 pm.") << false << true;
        QTest::newRow("joined am/pm makes no time") << QStringLiteral("Call at 3pm. Call at 4pm.") << false << false;
        // The weekdays match and just one side has a time, so there is no pair of differing values
        // to compare.
        QTest::newRow("equal days, one side without a time")
            << QStringLiteral("We meet Monday. We meet Monday at 5 pm.") << false << false;
        QTest::newRow("one sentence with a weekday")
            << QStringLiteral("Ship it Friday to Bob on Monday.") << false << false;
        QTest::newRow("commas are no sentence breaks")
            << QStringLiteral("Meet on Monday, meet on Tuesday") << false << false;
        QTest::newRow("line feed splits sentences")
            << QStringLiteral("Meet on Monday\nmeet on Tuesday") << false << true;
        QTest::newRow("spoken times") << QStringLiteral("Dinner at nine pm. Dinner at ten pm!") << false << true;
        QTest::newRow("only stopwords and numbers shared")
            << QStringLiteral("We are on Monday at 5. We are on Friday at 5.") << false << false;
        // The shared number has 20 digits, more than a 64-bit integer holds, and it counts as a
        // shared word. With four digits, in the next row, the same sentences have nothing in
        // common.
        QTest::newRow("long digit runs are content")
            << QStringLiteral("99999999999999999999 Monday. 99999999999999999999 Friday.") << false << true;
        QTest::newRow("short digit runs are not") << QStringLiteral("9999 Monday. 9999 Friday.") << false << false;
        QTest::newRow("pair after an unrelated first sentence")
            << QStringLiteral("Hello there. Sync on Monday. Sync on Friday?") << false << true;
        // There is no token before "pm" to supply an hour, so a lookup of the preceding token must
        // cope with index 0. The weekdays are equal, hence no restatement.
        QTest::newRow("time that is the first token counts nothing")
            << QStringLiteral("pm call Monday. pm call Monday.") << false << false;
    }
    void gate()
    {
        QFETCH(QString, text);
        QFETCH(bool, marker);
        QFETCH(bool, restated);
        QCOMPARE(MergeGate::containsMarker(text), marker);
        QCOMPARE(MergeGate::containsRestatedCorrection(text), restated);
        // Either reason alone opens the gate. This fails if passes gains a condition that the two
        // checks don't have.
        QCOMPARE(MergeGate::passes(text), marker || restated);
    }
};

QTEST_APPLESS_MAIN(TestMergeGate)
#include "TestMergeGate.moc"
