/*
 * Checks the editable draft of a day's plan without any widgets. Rows keep time and length as
 * typed text, which the draft reads when it sums up, looks for overlaps, pushes later rows or
 * suggests a start. Times are ordered by a logical day that begins at 04:00, so 01:00 counts as
 * 25:00 and follows 23:00. Edits go in two steps: a change method records the new text, and
 * normalize then commits it, tidying the texts and moving later rows.
 */
#include "Engine/Day/TimeBlock.h"
#include "UI/Day/DayPlanDraft.h"
#include "support/StartupEnvironment.h"

#include <QTest>

namespace {

// "09:00/45/Title" rows; a leading "!" marks a row done, a leading "~" one heard by voice.
QList<DayPlanRow> rowsOf(const QStringList& specs)
{
    QList<DayPlanRow> rows;
    // Takes a copy of each spec, as the markers are cut off its front. When both are used "!" has
    // to come first, since it is looked for once, before "~".
    for (QString spec : specs) {
        DayPlanRow row;
        if (spec.startsWith(u'!')) {
            row.mark = TimeBlock::Mark::done;
            spec.remove(0, 1);
        }
        if (spec.startsWith(u'~')) {
            row.fromSpeech = true;
            spec.remove(0, 1);
        }
        // Missing parts become empty strings through value(), so "/30/" is a row with a length
        // alone. A title containing "/" would be cut at the slash.
        const QStringList parts = spec.split(u'/');
        row.timeText = parts.value(0);
        row.durationText = parts.value(1);
        row.title = parts.value(2);
        rows.append(row);
    }
    return rows;
}

DayPlanDraft draftOf(const QStringList& specs, std::optional<int> now = std::nullopt, int dayStartHour = 4)
{
    DayPlanDraft draft;
    // Starts the draft without blocks but with its day start and current time. No `now` means that
    // the plan is not for today.
    draft.present({}, dayStartHour, now);
    for (const DayPlanRow& row : rowsOf(specs))
        draft.appendRow(row);
    return draft;
}

QStringList times(const DayPlanDraft& draft)
{
    QStringList found;
    // Reads the texts as they stand, so results are compared in the draft's own order and format.
    for (const DayPlanRow& row : draft.rows())
        found.append(row.timeText);
    return found;
}

// Berlin's dates and a 24-hour en_GB clock ("09:00").
const StartupEnvironment berlinInBritishEnglish = StartupEnvironment::zoneAndLocale("Europe/Berlin", "en_GB.UTF-8");

} // namespace

class TestDayPlanDraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summary_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("warns");
        // An empty plan has 16 hours free, the figure that the rows below are measured against.
        QTest::newRow("empty") << QStringList {} << "0 blocks · 0m planned · 16h free" << false;
        QTest::newRow("one morning block")
            << QStringList {"09:00/45/Write"} << "1 block · 45m planned · 15h 15m free" << false;
        // Planned and free time add up to 17h, one more than for the empty plan: a block ending at
        // 22:30 widens the day rather than only using it up.
        QTest::newRow("late block widens the window")
            << QStringList {"21:30/60/Read"} << "1 block · 1h planned · 16h free" << false;
        // A row with a title but no time is left out of the block count and the planned time. It
        // is reported as one that won't save, and a heard row also asks to be checked; either way
        // the summary warns.
        QTest::newRow("heard without a time")
            << QStringList {"~/30/Lunch"} << "0 blocks · 0m planned · 16h free · 1 row won't save · 1 heard — check it"
            << true;
        QTest::newRow("two heard without a time")
            << QStringList {"~/30/Lunch", "~/30/Gym"}
            << "0 blocks · 0m planned · 16h free · 2 rows won't save · 2 heard — check them" << true;
        // With neither time nor title a row counts as blank, even with a length, and raises no
        // warning.
        QTest::newRow("a blank row is not counted")
            << QStringList {"/30/"} << "0 blocks · 0m planned · 16h free" << false;
    }
    void summary()
    {
        QFETCH(QStringList, rows);
        const DayPlanDraft draft = draftOf(rows);
        QTEST(draft.summary().text, "summary");
        QTEST(draft.summary().warns, "warns");
    }

    void countedDuration_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        // Readable lengths are held between 5 and 600 minutes, while empty or unreadable text
        // counts as 30.
        QTest::newRow("too short") << "2" << 5;
        QTest::newRow("too long") << "700" << 600;
        QTest::newRow("empty") << "" << 30;
        QTest::newRow("unreadable") << "soon" << 30;
        QTest::newRow("hours") << "1.5h" << 90;
    }
    void countedDuration()
    {
        DayPlanRow row;
        QFETCH(QString, text);
        row.durationText = text;
        QTEST(row.countedDuration(), "minutes");
    }

    void overlaps_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("flagged");
        QTest::newRow("one starts before the other ends")
            << QStringList {"09:00/60/A", "09:30/30/B"} << QList<int> {0, 1};
        // A row's end is exclusive: one ending at 10:00 and one starting at 10:00 share no minute.
        QTest::newRow("touching rows do not overlap") << QStringList {"09:00/60/A", "10:00/30/B"} << QList<int> {};
        QTest::newRow("an untitled row never overlaps") << QStringList {"09:00/60/A", "09:30/30/"} << QList<int> {};
        // B and C don't meet each other, but both lie within A, which runs to 12:00. Comparing
        // only neighbouring rows would miss C.
        QTest::newRow("a long row covers two")
            << QStringList {"09:00/180/A", "09:30/30/B", "11:00/30/C"} << QList<int> {0, 1, 2};
        // With the day starting at 4, 01:00 becomes minute 1500, well after the evening row, which
        // ends at 1440.
        QTest::newRow("after midnight is after the evening")
            << QStringList {"01:00/30/Late", "23:00/60/Evening"} << QList<int> {};
    }
    void overlaps()
    {
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, flagged);
        const QList<DayPlanRow> made = rowsOf(rows);
        const QSet<QUuid> found = DayPlanDraft::overlaps(made, 4);
        QSet<QUuid> expected;
        // The result is a set of row ids, so the table's indexes are turned into the ids of the
        // very rows that were passed in.
        for (const int index : flagged)
            expected.insert(made[index].id);
        QCOMPARE(found, expected);
    }

    void presentSortsByLogicalStart()
    {
        DayPlanDraft draft;
        // Minute 60 is 01:00, which belongs to the end of this logical day. It is passed first to
        // show that present sorts.
        const TimeBlock late = TimeBlock::make("2024-07-01", 60, 30, " Late ", false, TimeBlock::Mark::done);
        const TimeBlock evening = TimeBlock::make("2024-07-01", 1380, 45, "Evening", true);
        draft.present({late, evening}, 4, std::nullopt);
        QCOMPARE(times(draft), QStringList({"23:00", "01:00"}));
        // A row made from a stored block remembers the block's id and mark, and its title is
        // trimmed.
        QCOMPARE(draft.rows()[1].blockID, std::optional<QUuid>(late.id));
        QCOMPARE(draft.rows()[1].mark, TimeBlock::Mark::done);
        QCOMPARE(draft.rows()[1].title, QStringLiteral("Late"));
        QCOMPARE(draft.rows()[0].focusOverride, std::optional<bool>(true));
        QCOMPARE(draft.rows()[0].durationText, QStringLiteral("45"));
        // Segments count on past midnight: 1440 + 60 = 1500, where the row's text says 01:00.
        QCOMPARE(draft.segments().last().start, 1500);
    }

    void lengtheningPushesLaterRows_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<bool>("timeToo");
        QTest::addColumn<QStringList>("after");
        // The edit adds 30 minutes. Next moves from 09:30 to 10:00, and the done row keeps its
        // time. The half hour it fills is not free time, so Later still moves by the full 30, to
        // 11:00.
        QTest::newRow("the next row moves, a done row stays, the one behind it moves")
            << QStringList {"09:00/30/Edited", "09:30/30/Next", "!10:00/30/Done", "10:30/30/Later"} << "60" << false
            << QStringList {"09:00", "10:00", "10:00", "11:00"};
        // The row grows by 30 minutes, but 15 were free between 09:30 and 09:45, so the next row
        // moves by the other 15.
        QTest::newRow("free time absorbs part of the push")
            << QStringList {"09:00/30/Edited", "09:45/30/Next"} << "60" << false << QStringList {"09:00", "10:00"};
        QTest::newRow("time and length changed: nothing moves")
            << QStringList {"09:00/30/Edited", "09:30/30/Next"} << "60" << true << QStringList {"09:00", "09:30"};
        QTest::newRow("shortening pulls nothing back")
            << QStringList {"09:00/60/Edited", "10:00/30/Next"} << "30" << false << QStringList {"09:00", "10:00"};
        // A push of 90 minutes would take 03:30 to 05:00, past the day's end at 04:00, so the row
        // stops at 03:59, the last minute of the day.
        QTest::newRow("never past the end of the logical day")
            << QStringList {"03:00/30/Edited", "03:30/30/Next"} << "120" << false << QStringList {"03:00", "03:59"};
    }
    void lengtheningPushesLaterRows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, duration);
        QFETCH(bool, timeToo);
        DayPlanDraft draft = draftOf(rows);
        const QUuid edited = draft.rows().first().id;
        // Setting the time to the text it already has is enough to count as a time edit, which
        // rules out the push.
        if (timeToo)
            draft.changeTime(edited, draft.rows().first().timeText);
        draft.changeDuration(edited, duration);
        // The length change has its effect on later rows at this commit, so changeDuration must
        // come first.
        draft.normalize(edited);
        QTEST(times(draft), "after");
        // The commit consumed the edit: committing again pushes nothing more.
        const QStringList once = times(draft);
        draft.normalize(edited);
        QCOMPARE(times(draft), once);
    }

    void suggestedStart_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("now");
        QTest::addColumn<QString>("time");
        // The later of two times wins: the last row's end at 10:30 (540 + 90 = 630), or now
        // rounded up to five minutes, here 545.
        QTest::newRow("after the last row") << QStringList {"09:00/90/A"} << 542 << "10:30";
        // 662 rounds up to 665, which is past 630, so the suggestion is 11:05.
        QTest::newRow("now rounded up to five") << QStringList {"09:00/90/A"} << 662 << "11:05";
        QTest::newRow("now on the five") << QStringList {} << 660 << "11:00";
        QTest::newRow("no rows, not today") << QStringList {} << -1 << "";
        QTest::newRow("an untitled timed row counts") << QStringList {"13:00/30/"} << -1 << "13:30";
        // 03:45 plus 30 minutes is 04:15, beyond the end of the logical day, so no time is
        // suggested.
        QTest::newRow("past the end of the logical day") << QStringList {"03:45/30/A"} << -1 << "";
    }
    void suggestedStart()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, now);
        // The table can't hold a missing value in an int column, so −1 stands for no current time.
        const DayPlanDraft draft = draftOf(rows, now < 0 ? std::nullopt : std::optional<int>(now));
        // The draft is const here: blankRow only builds a row, and adding it is a separate step.
        const DayPlanRow added = draft.blankRow();
        QTEST(added.timeText, "time");
        QCOMPARE(added.durationText, QStringLiteral("30"));
        QCOMPARE(added.title, QString());
    }

    void normalizeTidiesTheTexts_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("tidiedTime");
        QTest::addColumn<QString>("tidiedDuration");
        QTest::newRow("dotted time, empty length") << "9.30"
                                                   << ""
                                                   << "09:30"
                                                   << "30";
        QTest::newRow("pm time, hours") << "2pm"
                                        << "1.5h"
                                        << "14:00"
                                        << "90";
        // An empty length is filled with 30 only when the row has a time, as in the first row;
        // without one it stays empty.
        QTest::newRow("no time, no length") << ""
                                            << ""
                                            << ""
                                            << "";
        // A time that can't be read is kept as typed, while the length is still limited to 600.
        QTest::newRow("no time, a length") << "soon"
                                           << "700"
                                           << "soon"
                                           << "600";
    }
    void normalizeTidiesTheTexts()
    {
        QFETCH(QString, time);
        QFETCH(QString, duration);
        DayPlanDraft draft = draftOf({time + "/" + duration + "/Walk"});
        const std::optional<DayPlanRow> tidied = draft.normalize(draft.rows().first().id);
        QVERIFY(tidied);
        QTEST(tidied->timeText, "tidiedTime");
        QTEST(tidied->durationText, "tidiedDuration");
        // An id that matches no row gives an empty result, so callers must check before using the
        // row.
        QVERIFY(!draft.normalize(QUuid::createUuid()));
    }

    void focusToggleStartsFromTheTitle()
    {
        DayPlanDraft draft = draftOf({"09:00/30/Deep work"});
        const QUuid id = draft.rows().first().id;
        // No override is set yet, so the answer comes from the title "Deep work".
        QVERIFY(draft.rows().first().countsAsFocus());
        draft.toggleFocus(id);
        QCOMPARE(draft.rows().first().focusOverride, std::optional<bool>(false));
        // A second toggle stores an explicit true. It doesn't return to the unset state, so from
        // then on the title no longer decides.
        draft.toggleFocus(id);
        QCOMPARE(draft.rows().first().focusOverride, std::optional<bool>(true));
    }

    void copyTodayAndUndo()
    {
        DayPlanDraft draft = draftOf({"09:00/30/Mine"});
        const QList<DayPlanRow> before = draft.rows();
        // With nothing to copy the call returns false, leaves the rows alone and offers no undo.
        QVERIFY(!draft.copyToday([] { return QList<TimeBlock> {}; }));
        QVERIFY(!draft.canUndoCopy());
        const TimeBlock today = TimeBlock::make("2024-07-01", 600, 45, "Write", true, TimeBlock::Mark::done);
        QVERIFY(draft.copyToday([&] { return QList<TimeBlock> {today}; }));
        QVERIFY(draft.canUndoCopy());
        QCOMPARE(draft.rows().size(), 1);
        // The copy is a fresh plan: the done mark is dropped, and there is no block id to tie the
        // row to today's block.
        QCOMPARE(draft.rows().first().mark, TimeBlock::Mark::unmarked);
        QCOMPARE(draft.rows().first().blockID, std::nullopt);
        QCOMPARE(draft.rows().first().timeText, QStringLiteral("10:00"));
        draft.changeTitle(draft.rows().first().id, QStringLiteral("edited"));
        // While an undo is available the same call restores the old rows, ids included, and
        // discards edits made since the copy. It is given no source of blocks, so this path must
        // not ask for one.
        QVERIFY(draft.copyToday({}));
        QCOMPARE(draft.rows(), before);
        QVERIFY(!draft.canUndoCopy());
    }

    void spokenRowsNeedATimeOrATitle()
    {
        DayPlanDraft draft;
        draft.present({}, 4, std::nullopt);
        // A length alone is not enough to make a row; the result says whether at least one was
        // added.
        QVERIFY(!draft.appendSpokenRows({BlockPhrase::Draft {std::nullopt, 30, QString()}}));
        QVERIFY(draft.rows().isEmpty());
        // One usable phrase is enough for true, and the unusable one is dropped without stopping
        // the other two.
        QVERIFY(draft.appendSpokenRows({BlockPhrase::Draft {std::nullopt, 30, QString()},
            BlockPhrase::Draft {540, 60, QStringLiteral(" Deep work ")},
            BlockPhrase::Draft {std::nullopt, 45, "Gym"}}));
        QCOMPARE(draft.rows().size(), 2);
        QCOMPARE(draft.rows()[0].timeText, QStringLiteral("09:00"));
        QCOMPARE(draft.rows()[0].title, QStringLiteral("Deep work"));
        QCOMPARE(draft.rows()[0].durationText, QStringLiteral("60"));
        QVERIFY(draft.rows()[0].fromSpeech);
        QCOMPARE(draft.rows()[1].timeText, QString());
        // The focus choice stays unset even for "Deep work", leaving it to the title until the
        // user toggles it.
        QCOMPARE(draft.rows()[0].focusOverride, std::nullopt);
    }
};

// The draft needs no widgets, so an application without a GUI is enough. The zone and locale
// object above has namespace scope and is constructed before that application exists.
QTEST_GUILESS_MAIN(TestDayPlanDraft)
#include "TestDayPlanDraft.moc"
