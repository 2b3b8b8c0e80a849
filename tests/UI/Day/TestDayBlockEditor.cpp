/*
 * Exercises the editor for a single time block without showing it on screen. Every case presents
 * the same 09:00, 30-minute block called "Write", then changes the fields, sends clicks and keys
 * or reads the layout. Typed values flow from the three text fields into the note, the note's
 * colour and the save button, and commit turns them into a Result handed to onSave. Presenting
 * comes first because it fills the fields and would replace text set earlier. Leaving the editor
 * is reported through onCancel.
 */
#include "DayViewFixture.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayBlockEditorView.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayCard.h"
#include "UI/Kit/DayTextField.h"

#include <QLabel>
#include <QTest>

class TestDayBlockEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presentFillsTheFields()
    {
        DayBlockEditorView editor;
        editor.resize(600, 500);
        // Times are minutes after midnight: 540 is 9 × 60, so 09:00, and 30 minutes more gives the
        // 09:30 end in the note. The last argument marks a focus block, which has to show up
        // twice: as "· focus" in the note and as the primary style of the focus button.
        editor.present(TimeBlock::make(DayViewFixture::today, 540, 30, "Write", true), QStringLiteral("Today"));
        QCOMPARE(editor.timeField()->text(), QStringLiteral("09:00"));
        QCOMPARE(editor.nameField()->text(), QStringLiteral("Write"));
        QCOMPARE(editor.durationField()->text(), QStringLiteral("30"));
        QCOMPARE(editor.noteLabel()->text(), QStringLiteral("09:00 – 09:30 · 30m · focus"));
        QCOMPARE(editor.focusButton()->style(), DayButton::Style::primary);
        QCOMPARE(editor.dayLabel()->text(), QStringLiteral("Today"));
    }

    // Each row is typed over the 09:00, 30-minute block. The pushed count reaches the note only
    // when the start is unchanged and the block grows: 90 minutes from 9:00 mentions the two later
    // blocks, while 9:30 with 90 minutes does not, although the preview would also answer 2.
    void noteFollowsTheTypedValues_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<int>("pushed");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("savable");
        QTest::newRow("longer, two pushed") << "9:00"
                                            << "Write"
                                            << "90" << 2 << "09:00 – 10:30 · 1h 30m\n2 later blocks move with it"
                                            << "accent" << true;
        QTest::newRow("longer, one pushed") << "9:00"
                                            << "Write"
                                            << "60" << 1 << "09:00 – 10:00 · 1h\n1 later block moves with it"
                                            << "accent" << true;
        QTest::newRow("longer, none pushed") << "9:00"
                                             << "Write"
                                             << "60" << 0 << "09:00 – 10:00 · 1h"
                                             << "faint" << true;
        QTest::newRow("moved and longer") << "9:30"
                                          << "Write"
                                          << "90" << 2 << "09:30 – 11:00 · 1h 30m"
                                          << "faint" << true;
        QTest::newRow("shorter") << "9:00"
                                 << "Write"
                                 << "20" << 2 << "09:00 – 09:20 · 20m"
                                 << "faint" << true;
        // An empty length is no error: the note keeps the 30 minutes the block was presented with,
        // and saving stays possible.
        QTest::newRow("cleared length") << "9:00"
                                        << "Write"
                                        << "" << 2 << "09:00 – 09:30 · 30m"
                                        << "faint" << true;
        // Lengths have a floor of five minutes, so a typed 2 is shown as 09:00 – 09:05 and can
        // still be saved.
        QTest::newRow("too short") << "9:00"
                                   << "Write"
                                   << "2" << 0 << "09:00 – 09:05 · 5m"
                                   << "faint" << true;
        // The end wraps at midnight: 23:30 is 1410, plus 60 is 1470, which is shown as 00:30.
        QTest::newRow("past midnight") << "23:30"
                                       << "Write"
                                       << "60" << 0 << "23:30 – 00:30 · 1h"
                                       << "faint" << true;
        // A name of spaces counts as blank. The time range is still valid, so it stays on the
        // first line and the complaint goes below it.
        QTest::newRow("blank name") << "9:00"
                                    << "   "
                                    << "30" << 0 << "09:00 – 09:30 · 30m\nname it to save this"
                                    << "snag" << false;
        // Time and name are both unusable here, yet only the time is mentioned: without a start
        // there is no range to show, and that message takes the place of the whole note.
        QTest::newRow("no such hour") << "25:00"
                                      << ""
                                      << "30" << 0 << "set a time to save this"
                                      << "snag" << false;
        QTest::newRow("no such pm hour") << "13pm"
                                         << "Write"
                                         << "30" << 0 << "set a time to save this"
                                         << "snag" << false;
    }
    void noteFollowsTheTypedValues()
    {
        QFETCH(int, pushed);
        QFETCH(QString, colour);
        QFETCH(bool, savable);
        DayBlockEditorView editor;
        editor.resize(600, 500);
        QList<int> asked;
        // Stands in for the day's other blocks: whatever block and length the editor asks about,
        // the answer is the row's count. It is set before present, so it is in place from the
        // first note on.
        editor.pushPreview = [&](const QUuid&, int minutes) {
            asked.append(minutes);
            return pushed;
        };
        editor.present(TimeBlock::make(DayViewFixture::today, 540, 30, "Write", false), QStringLiteral("Today"));
        QFETCH(QString, time);
        QFETCH(QString, name);
        QFETCH(QString, duration);
        editor.timeField()->setText(time);
        editor.nameField()->setText(name);
        editor.durationField()->setText(duration);
        // Called by hand after all three texts are set, so the note does not depend on setText
        // reporting a change. Although it is the duration field's callback, the note must then
        // reflect the time and the name as well.
        editor.durationField()->onChange(editor.durationField()->text());
        QTEST(editor.noteLabel()->text(), "note");
        // The table holds colour names, resolved here. A name other than "accent" or "snag" falls
        // through to the faint colour, so a misspelt one in a new row would be taken as faint.
        const QColor expected = colour == "accent" ? BubbleTheme::accent()
            : colour == "snag"                     ? BubbleTheme::snag()
                                                   : BubbleTheme::faintText();
        QCOMPARE(DayText::color(*editor.noteLabel()), expected);
        QCOMPARE(editor.saveButton()->isEnabled(), savable);
        QCOMPARE(editor.saveButton()->opacity(), savable ? 1.0 : 0.4);
        QList<DayBlockEditorView::Result> saved;
        editor.onSave = [&](const DayBlockEditorView::Result& result) { saved.append(result); };
        // Calls commit directly instead of clicking the button, so commit itself has to refuse an
        // unusable time or name; a disabled button alone would not pass this.
        editor.commit();
        QCOMPARE(saved.size(), savable ? 1 : 0);
    }

    void savedResultIsCleaned()
    {
        DayBlockEditorView editor;
        const TimeBlock block = TimeBlock::make(DayViewFixture::today, 540, 30, "Write", false);
        editor.present(block, QStringLiteral("Today"));
        QList<DayBlockEditorView::Result> saved;
        editor.onSave = [&](const DayBlockEditorView::Result& result) { saved.append(result); };
        // No onChange call follows these edits, so commit has to work from the fields' current
        // text. The name loses its outer spaces, 1000 minutes is cut to the ceiling of 600, and
        // one toggle turns focus from false to true, while the id and the 540 start come through
        // untouched.
        editor.nameField()->setText(QStringLiteral("  Deep work  "));
        editor.durationField()->setText(QStringLiteral("1000"));
        editor.toggleFocus();
        editor.commit();
        QCOMPARE(saved, QList<DayBlockEditorView::Result>({{block.id, 540, 600, "Deep work", true}}));
    }

    void scrimCancelsAndTheCardDoesNot()
    {
        DayBlockEditorView editor;
        editor.resize(600, 500);
        editor.present(TimeBlock::make(DayViewFixture::today, 540, 30, "Write", false), QStringLiteral("Today"));
        int cancelled = 0;
        editor.onCancel = [&] { ++cancelled; };
        // In an editor 600 wide the card begins at x = 85, so (5, 5) lies outside it, on the
        // scrim.
        QTest::mouseClick(&editor, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(cancelled, 1);
        // This point is in the card's own coordinates. Qt offers a mouse event that a widget
        // ignores to its parent, so the card must not let the click through, or it would cancel
        // the edit.
        QTest::mouseClick(editor.card(), Qt::LeftButton, {}, QPoint(200, 120));
        QCOMPARE(cancelled, 1);
        // The key goes to the text field, as it would while someone is typing, and must still
        // reach onCancel.
        QTest::keyClick(editor.nameField(), Qt::Key_Escape);
        QCOMPARE(cancelled, 2);
    }

    // The card is 188 high at each size and centred across: (600 - 430) / 2 = 85. Its width
    // shrinks from 430 to 280 and no further, so a 250-wide editor has it hanging 15 over either
    // side. In the 150-high editor it keeps 12 above and runs past the bottom edge.
    void cardKeepsItsPlace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("card");
        QTest::newRow("narrow") << QSize(250, 300) << QRect(-15, 46, 280, 188);
        QTest::newRow("tall") << QSize(600, 900) << QRect(85, 296, 430, 188);
        QTest::newRow("short") << QSize(500, 150) << QRect(35, 12, 430, 188);
    }
    void cardKeepsItsPlace()
    {
        DayBlockEditorView editor;
        QFETCH(QSize, size);
        editor.resize(size);
        editor.present(TimeBlock::make(DayViewFixture::today, 540, 30, "Write", false), QStringLiteral("Today"));
        QTEST(editor.card()->geometry(), "card");
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included here, after the class it
// refers to.
QTEST_MAIN(TestDayBlockEditor)
#include "TestDayBlockEditor.moc"
