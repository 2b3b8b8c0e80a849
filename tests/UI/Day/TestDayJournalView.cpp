/*
 * Drives the whole journal view: the log line, dictation, the list of entries, and the review with
 * its rating. Each test starts from a fresh view, feeds it through configure, then calls its
 * methods or sends it input events. What the view wants done comes out as actions collected in
 * m_sent, and its requests to listen are collected in m_voice. The view doesn't get its own
 * actions fed back, so a test that needs changed data must configure again.
 */
#include "DayViewFixture.h"

#include "UI/Day/DayFocusRatingCard.h"
#include "UI/Day/DayJournalRow.h"
#include "UI/Day/DayJournalView.h"
#include "UI/Day/DayRatingDot.h"
#include "UI/Day/DayReviewField.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Kit/DayTextView.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

JournalEntry line(const QString& text, int minute = 600)
{
    // The written time is fixed at 10:00, so `minute` alone places the entry in the day.
    return JournalEntry::make(DayViewFixture::today, minute, JournalEntry::Kind::note, text,
        JournalEntry::Source::typed, DayViewFixture::at(10, 0));
}

} // namespace

class TestDayJournalView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and each data row, so no draft, rating or
    // recorded action carries over from one to the next.
    void init()
    {
        m_fixture = std::make_unique<DayViewFixture>();
        m_view = std::make_unique<DayJournalView>();
        m_view->resize(420, 500);
        m_sent.clear();
        m_voice.clear();
        // The callbacks write into members of this object, which outlives each view.
        m_view->onAction = [this](const DayAction& action) { m_sent.append(action); };
        m_view->onRequestVoice = [this](DayVoiceTarget target) { m_voice.append(target); };
    }

    void blankLinesStayInTheField()
    {
        configure({});
        // A line of blanks is neither sent nor cleared: the field keeps exactly what was typed.
        m_view->inputField()->setText(QStringLiteral("   "));
        m_view->commitLogInput();
        QCOMPARE(m_view->inputField()->text(), QStringLiteral("   "));
        QVERIFY(m_sent.isEmpty());
        m_view->selectKind(JournalEntry::Kind::win);
        // The blanks around the words are cut before sending, and a successful commit empties the
        // field.
        m_view->inputField()->setText(QStringLiteral(" shipped it "));
        m_view->commitLogInput();
        QCOMPARE(m_view->inputField()->text(), QString());
        QCOMPARE(m_sent,
            QList<DayAction>({DayAction::logJournal(
                QStringLiteral("shipped it"), JournalEntry::Kind::win, JournalEntry::Source::typed)}));
        // The chosen kind outlasts the commit, so several wins can be logged in a row.
        QCOMPARE(m_view->logKind(), JournalEntry::Kind::win);
    }

    void joiningTrimsOnlySpacesAndTabs_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("joined");
        QTest::newRow("spaces around the words") << "  words  "
                                                 << "new"
                                                 << "words new";
        QTest::newRow("nothing there") << ""
                                       << "new"
                                       << "new";
        QTest::newRow("only blanks") << " \t "
                                     << "new"
                                     << "new";
        // Line breaks are not trimmed, and the joining space is added after them all the same.
        QTest::newRow("a line break stays") << "line\n"
                                            << "new"
                                            << "line\n new";
        // One space comes from joining and one from the new text itself, hence two.
        QTest::newRow("the new text is not trimmed") << "x"
                                                     << " lead"
                                                     << "x  lead";
        QTest::newRow("a no-break space is a space") << QStringLiteral("words\u00A0") << "new"
                                                     << "words new";
    }
    void joiningTrimsOnlySpacesAndTabs()
    {
        QFETCH(QString, existing);
        QFETCH(QString, added);
        // The new text is the first argument and the existing text the second. Both are strings,
        // so swapping them would still compile.
        QTEST(DayJournalView::appending(added, existing), "joined");
    }

    void dictationsJoinTheLine()
    {
        configure({});
        m_view->inputField()->setText(QStringLiteral("typed \t "));
        m_view->deliverVoiceTranscript(QStringLiteral("spoken"), DayVoiceTarget::journal);
        QCOMPARE(m_view->inputField()->text(), QStringLiteral("typed spoken"));
        m_view->deliverVoiceTranscript(QStringLiteral("again"), DayVoiceTarget::journal);
        QCOMPARE(m_view->inputField()->text(), QStringLiteral("typed spoken again"));
        QCOMPARE(m_view->draftSource(), JournalEntry::Source::spoken);
        // The field holds 18 characters here, so a joining space and 600 more would make 619. The
        // line is cut at 500 rather than the dictation being refused.
        m_view->deliverVoiceTranscript(QString(600, u'x'), DayVoiceTarget::journal);
        QCOMPARE(m_view->inputField()->text().size(), 500);
        // The commit carries the spoken source and then resets it, so the next line counts as
        // typed unless it is dictated too.
        m_view->commitLogInput();
        QCOMPARE(m_sent.last().source, JournalEntry::Source::spoken);
        QCOMPARE(m_view->draftSource(), JournalEntry::Source::typed);
    }

    void micCommitsTypedTextOrAsksToListen()
    {
        configure({});
        // One button has three outcomes: with an empty field it asks to listen, with text it
        // commits, and while listening it asks again, whatever the field holds.
        m_view->pressLogMic();
        QCOMPARE(m_voice, QList<DayVoiceTarget>({DayVoiceTarget::journal}));
        m_view->inputField()->setText(QStringLiteral("typed"));
        // The voice list staying at one shows that this press committed the text instead of asking
        // to listen.
        m_view->pressLogMic();
        QCOMPARE(m_voice.size(), 1);
        QCOMPARE(m_sent.size(), 1);
        m_view->inputField()->setText(QStringLiteral("more"));
        // Listening takes precedence over committing, so "more" must remain in the field and only
        // the voice request is added.
        m_view->setListening(DayVoiceTarget::journal);
        m_view->pressLogMic();
        QCOMPARE(m_voice.size(), 2);
        QCOMPARE(m_view->inputField()->text(), QStringLiteral("more"));
    }

    void rowsEditAndOfferKinds()
    {
        const JournalEntry entry = line(QStringLiteral("first"));
        configure({entry});
        DayJournalRow* row = m_view->entryRows().first();
        QVERIFY(!row->isEditing());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(100, 5));
        QVERIFY(row->isEditing());
        QCOMPARE(row->editField()->text(), QStringLiteral("first"));
        row->editField()->setText(QStringLiteral("changed"));
        // Calls the field's callback directly, as a commit would. The row leaves editing and
        // reports the new text under the entry's id.
        row->editField()->onCommit(row->editField()->text());
        QVERIFY(!row->isEditing());
        QCOMPARE(m_sent.last(), DayAction::editJournal(entry.id, QStringLiteral("changed")));
        row->beginEditing();
        row->editField()->clear();
        // Deleting backward in an already empty field is reported as an edit to an empty text, not
        // as a delete action.
        row->editField()->onDeleteBackwardWhenEmpty();
        QCOMPARE(m_sent.last(), DayAction::editJournal(entry.id, QString()));
        // The caller owns the menu; actions taken from it are valid only while this pointer lives.
        const std::unique_ptr<QMenu> menu = row->contextMenu();
        QStringList titles;
        for (const QAction* item : menu->actions())
            titles.append(item->isSeparator() ? QStringLiteral("|") : item->text());
        QCOMPARE(titles, QStringList({"– note", "★ win", "! idea", "× snag", "|", "Delete line"}));
        // The entry is still a note, as the edits above were only reported, so the first kind is
        // the checked one.
        QVERIFY(menu->actions().first()->isChecked());
        // Positions follow the list above: 2 is "idea", and the separator takes up position 4
        // before "Delete line".
        menu->actions()[2]->trigger();
        QCOMPARE(m_sent.last(), DayAction::setJournalKind(entry.id, JournalEntry::Kind::idea));
        menu->actions().last()->trigger();
        QCOMPARE(m_sent.last(), DayAction::deleteJournal(entry.id));
        DayJournalRow unconfigured;
        // A row that has no entry yet gives a null menu, so callers must test the pointer before
        // using it.
        QVERIFY(!unconfigured.contextMenu());
    }

    void newestLineScrollsIntoView()
    {
        m_view->resize(420, 300);
        m_view->show();
        // The scroll range depends on a real layout, so the window must be up before the bar is
        // read.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QList<JournalEntry> entries;
        for (int index = 0; index < 12; ++index)
            entries.append(line(QStringLiteral("line %1").arg(index), 540 + index));
        configure(entries);
        QScrollBar* bar = m_view->entriesScroll()->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        // Without this the check above would also pass for a list too short to scroll, where value
        // and maximum are both 0.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        // Removing the oldest line adds nothing new at the end, so the reader's place at the top
        // must be kept.
        entries.removeFirst();
        configure(entries);
        QCOMPARE(bar->value(), 0);
    }

    void emptyLogReadsByDay_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("today") << "2024-07-01"
                               << "Nothing logged yet. One line is enough.";
        QTest::newRow("past") << "2024-06-30"
                              << "Nothing was logged that day.";
        QTest::newRow("future") << "2024-07-02"
                                << "Nothing logged ahead of time — the log fills itself in as the day runs.";
    }
    void emptyLogReadsByDay()
    {
        QFETCH(QString, day);
        // Bypasses the configure helper, which is tied to today, so that snapshot and review are
        // for the same day.
        m_view->configure(m_fixture->snapshot(day), {}, DayReview::empty(day), std::nullopt, 25, 5);
        QVERIFY(!m_view->entriesEmpty()->isHidden());
        QTEST(m_view->entriesEmpty()->text(), "text");
    }

    void reviewFooterAndCarry()
    {
        DayReview review = DayReview::empty(DayViewFixture::today);
        configure({line("one")}, review);
        QCOMPARE(m_view->reviewMeta()->text(), QStringLiteral("0 of 4 written · 1 log line"));
        QVERIFY(m_view->carryButton()->isHidden());
        // Two of the four answers are now written, and a non-empty `next` is what brings up the
        // carry button.
        review.highlight = QStringLiteral("it worked");
        review.next = QStringLiteral(" Call the bank ");
        configure({}, review);
        QCOMPARE(m_view->reviewMeta()->text(), QStringLiteral("2 of 4 written · 0 log lines"));
        QVERIFY(!m_view->carryButton()->isHidden());
        m_view->carry();
        QCOMPARE(m_sent, QList<DayAction>({DayAction::carryIntoTomorrow(QStringLiteral("Call the bank"))}));
        QCOMPARE(m_view->carryButton()->text(), QStringLiteral("Carried into tomorrow ✓"));
        // The same text is carried only once; a second press sends nothing.
        m_view->carry();
        QCOMPARE(m_sent.size(), 1);
        review.next = QStringLiteral("Call the landlord");
        // A changed answer is something new to carry, so the button goes back to its first label.
        m_view->refreshReviewFooter(review);
        QCOMPARE(m_view->carryButton()->text(), QStringLiteral("Carry into tomorrow"));
    }

    void ratingTogglesAndAnswersSurviveReloads()
    {
        configure({});
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_view->pickRating(3);
        QCOMPARE(m_view->ratingCard()->valueLabel()->text(), QStringLiteral("3/5"));
        QVERIFY(m_view->ratingCard()->dots()[2]->filled);
        QVERIFY(!m_view->ratingCard()->dots()[3]->filled);
        // Picking the current rating again clears it: the label shows a dash, and the review that
        // is sent holds 0 for focus.
        m_view->pickRating(3);
        QCOMPARE(m_view->ratingCard()->valueLabel()->text(), QStringLiteral("—"));
        QCOMPARE(m_sent.last().review.focus, 0);
        m_view->setMode(DayJournalView::Mode::review);
        DayTextView* editor = m_view->reviewFields()[1]->editor();
        editor->setFocus();
        // Focus arrives through the event loop, so the test waits for it. The rest depends on it,
        // as the editor being typed in is the one protected from a reload.
        QVERIFY(QTest::qWaitFor([&] { return editor->hasFocus(); }));
        QTest::keyClicks(editor, QStringLiteral("typing"));
        QCOMPARE(m_sent.last().review.plus, QStringLiteral("typing"));
        // Stands for a stored review that lags behind the typing. The focused editor must keep
        // "typing", while the unfocused one beside it takes the stored text.
        DayReview older = DayReview::empty(DayViewFixture::today);
        older.plus = QStringLiteral("typ");
        older.minus = QStringLiteral("stored");
        configure({}, older);
        QCOMPARE(editor->text(), QStringLiteral("typing"));
        QCOMPARE(m_view->reviewFields()[2]->editor()->text(), QStringLiteral("stored"));
    }

private:
    void configure(
        const QList<JournalEntry>& entries, const DayReview& review = DayReview::empty(DayViewFixture::today))
    {
        // Repeats the same 25/5 rhythm and leaves the optional argument empty, so tests state only
        // entries and review.
        m_view->configure(m_fixture->snapshot(), entries, review, std::nullopt, 25, 5);
    }

    std::unique_ptr<DayViewFixture> m_fixture;
    std::unique_ptr<DayJournalView> m_view;
    QList<DayAction> m_sent;
    QList<DayVoiceTarget> m_voice;
};

QTEST_MAIN(TestDayJournalView)
#include "TestDayJournalView.moc"
