/*
 * Checks the notes page against the real notes store of a fixture: header, empty state, search,
 * day groups, shelf modes, clearing, capture and card layout. A test usually fills the store,
 * builds a page on the fixture's services, then acts through the page's buttons or changes the
 * store and model behind its back. It then compares what the page shows with what the store or the
 * dictation coordinator holds. Widgets are found by object name, so renaming one in the page
 * breaks the test that looks for it. The page is a local and goes before the fixture it reads
 * from.
 */
#include "UI/Pages/Notes/NotesPage.h"

#include "PagesFixture.h"
#include "UI/Pages/Notes/BubbleStickyNote.h"
#include "UI/Pages/Notes/NotesGrid.h"
#include "support/NoRoomToWrite.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

class TestNotesPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f = std::make_unique<PagesFixture>(); }
    void cleanup() { m_f.reset(); }

    // A note the disk did not take is still listed, and the page says it was not saved.
    void failedSaveIsShownOnThePage()
    {
        NotesPage page(m_f->services);
        auto* notice = page.findChild<QLabel*>(QStringLiteral("storeProblemNotice"));
        QVERIFY(notice);
        // isHidden() is used here rather than isVisible(): the page itself was never shown, so
        // isVisible() would be false for each child whatever the page had decided.
        QVERIFY(notice->isHidden());
        {
            // Writing fails only while this object lives. The inner block ends it, so the next
            // addNote() reaches the disk again.
            NoRoomToWrite full;
            m_f->addNote(QStringLiteral("kept in memory"));
        }
        QVERIFY(!notice->isHidden());
        QVERIFY(notice->text().startsWith(QStringLiteral("Not saved: notes.json could not be written")));
        m_f->addNote(QStringLiteral("written again"));
        // One successful write is enough to take the notice away, and both notes are in the list
        // by then, the one that failed included.
        QVERIFY(notice->isHidden());
        QCOMPARE(m_f->notes.notes().size(), 2);
    }

    void headerAndEmptyState_data()
    {
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("clearAll");
        QTest::addColumn<bool>("headerCapture");
        QTest::addColumn<bool>("emptyCapture");
        const QString saved = QStringLiteral(" · saved privately on this computer");
        QTest::newRow("no notes") << 0 << true << true << false << "Record a note to keep it handy" << false << false
                                  << true;
        // Without a microphone the empty state is still shown, but its capture button is not
        // offered.
        QTest::newRow("no notes, no microphone")
            << 0 << false << true << false << "Record a note to keep it handy" << false << false << false;
        QTest::newRow("one note") << 1 << true << true << false << "1 note" + saved << true << true << false;
        QTest::newRow("two notes") << 2 << true << true << false << "2 notes" + saved << true << true << false;
        // The header's capture button needs at least one note, both permissions and no dictation
        // under way. This row and the next each break one of these conditions and leave the
        // subtitle and the clear button as they were.
        QTest::newRow("while a dictation records")
            << 2 << true << true << true << "2 notes" + saved << true << false << false;
        QTest::newRow("no accessibility") << 2 << true << false << false << "2 notes" + saved << true << false << false;
    }

    void headerAndEmptyState()
    {
        QFETCH(int, notes);
        QFETCH(bool, microphone);
        QFETCH(bool, accessibility);
        QFETCH(bool, recording);
        QFETCH(QString, subtitle);
        QFETCH(bool, clearAll);
        QFETCH(bool, headerCapture);
        QFETCH(bool, emptyCapture);
        for (int i = 0; i < notes; ++i)
            m_f->addNote(QStringLiteral("note %1").arg(i));
        NotesPage page(m_f->services);
        // Permissions and the recording state change after the page was built, so the checks below
        // also prove that the page follows the model and does not just read it once.
        m_f->grantPermissions(microphone, accessibility);
        if (recording)
            m_f->model().setState(DictationState::recording);

        QCOMPARE(page.subtitle(), subtitle);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("notesSubtitle"))->text(), subtitle);
        QCOMPARE(!button(page, "clearAllNotes")->isHidden(), clearAll);
        QCOMPARE(!button(page, "headerCapture")->isHidden(), headerCapture);
        QCOMPARE(!page.findChild<QWidget*>(QStringLiteral("notesEmptyState"))->isHidden(), notes == 0);
        // A child's own hidden flag says nothing about its parent. With notes in the list the
        // button may be unhidden inside a hidden empty state, so it counts as offered only when
        // there are no notes.
        QCOMPARE(!button(page, "emptyCapture")->isHidden() && notes == 0, emptyCapture);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("count");
        // This is the expected display order, newest first, which is the reverse of the order in
        // which search() adds the notes.
        const QStringList all {"Call the bank", "Ideas for the talk", "call mum"};
        QTest::newRow("empty") << "" << all << "";
        // Blanks match every note just as an empty query does, but they still count as a search: a
        // result count appears, while the empty query has none.
        QTest::newRow("blanks list everything") << "  \n" << all << "3 results";
        QTest::newRow("letter case ignored") << "CALL" << QStringList {"Call the bank", "call mum"} << "2 results";
        // The word is in no note's text. It matches the name of the application that the second
        // note was taken in, "Text Editor".
        QTest::newRow("application name") << "editor" << QStringList {"Ideas for the talk"} << "1 result";
        QTest::newRow("no match") << "zebra" << QStringList {} << "0 results";
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, texts);
        QFETCH(QString, count);
        m_f->addNote(QStringLiteral("call mum"));
        m_f->addNote(QStringLiteral("Ideas for the talk"), 0, QStringLiteral("Text Editor"));
        m_f->addNote(QStringLiteral("Call the bank"));
        NotesPage page(m_f->services);
        page.setQuery(query);

        QStringList shown;
        for (BubbleStickyNote* card : page.cards())
            shown << card->note().text;
        QCOMPARE(shown, texts);
        QCOMPARE(page.resultCount(), count);
        // The clear button goes by the raw query, so it is there even for a query made only of
        // blanks.
        QCOMPARE(!button(page, "clearNoteSearch")->isHidden(), !query.isEmpty());
        QWidget* noResults = page.findChild<QWidget*>(QStringLiteral("notesNoResults"));
        QCOMPARE(!noResults->isHidden(), texts.isEmpty());
        // Only the "zebra" row gets here, which is why the message below can be written out with
        // that word.
        if (texts.isEmpty()) {
            QCOMPARE(page.findChild<QLabel*>(QStringLiteral("noResultsText"))->text(),
                QStringLiteral("Nothing in your notes matches “zebra”."));
            button(page, "noResultsClearSearch")->click();
            QCOMPARE(page.query(), QString());
            // Clearing through the empty result's own button brings back all three notes, not just
            // an empty search field.
            QCOMPARE(page.cards().size(), 3);
        }
    }

    void dayGroupsNewestFirst()
    {
        // The number is how many days back the note is dated. 200 and 80 are 120 days apart, the
        // distance between the two dates in the headings below; only the one from another year has
        // its year written out.
        m_f->addNote(QStringLiteral("last year"), 200);
        m_f->addNote(QStringLiteral("in March"), 80);
        m_f->addNote(QStringLiteral("yesterday"), 1);
        m_f->addNote(QStringLiteral("today, first"));
        m_f->addNote(QStringLiteral("today, second"));
        NotesPage page(m_f->services);

        QStringList headings;
        for (QLabel* heading : page.findChildren<QLabel*>(QStringLiteral("dayHeading")))
            headings << heading->text();
        // Five notes give four headings because the two of today share one.
        QCOMPARE(headings, (QStringList {"TODAY", "YESTERDAY", "MARCH 13", "NOVEMBER 13, 2025"}));
        const QList<DayGroup<BubbleNote>> groups = page.dayGroups();
        // Within a day the newest also comes first, so the note added last leads.
        QCOMPARE(groups.first().items.first().text, QStringLiteral("today, second"));

        page.setQuery(QStringLiteral("today"));
        // Filtering removes whole groups as well: "yesterday" does not contain "today", so the
        // only heading left is the one with both of today's notes.
        QCOMPARE(page.dayGroups().size(), 1);
    }

    void shelfModes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("collapsed");
        QTest::newRow("button only") << "minimized" << true << true;
        QTest::newRow("expanded") << "expanded" << true << false;
        QTest::newRow("hidden") << "hidden" << false << false;
    }

    void shelfModes()
    {
        QFETCH(QString, mode);
        QFETCH(bool, visible);
        QFETCH(bool, collapsed);
        m_f->addNote(QStringLiteral("a note"));
        NotesPage page(m_f->services);
        // Starting from the opposite of the wanted state.
        m_f->bubble.setCollapsed(!collapsed);
        m_f->bubble.setVisible(!visible);

        // The button's object name is made from the mode's text, for example
        // "shelfMode-minimized", so the texts in the table must match those names.
        button(page, ("shelfMode-" + mode).toUtf8())->click();
        QCOMPARE(m_f->notes.isPanelVisible(), visible);
        // A hidden shelf has no visible form to compare, so for the "hidden" row the collapsed
        // column only sets the starting state.
        if (visible)
            QCOMPARE(m_f->notes.isPanelCollapsed(), collapsed);
        // The store, the page's own answer and the checked button must all agree after one click.
        QCOMPARE(NotesShelfModes::toString(page.shelfMode()), mode);
        QVERIFY(button(page, ("shelfMode-" + mode).toUtf8())->isChecked());
    }

    void hiddenWhateverTheCollapsedFlag()
    {
        m_f->addNote(QStringLiteral("a note"));
        m_f->notes.setPanelCollapsed(true);
        m_f->notes.setPanelVisible(false);
        NotesPage page(m_f->services);
        // Both flags are set against each other here: collapsed alone would mean the button-only
        // mode, but not being visible wins.
        QCOMPARE(page.shelfMode(), NotesShelfMode::hidden);
        QVERIFY(button(page, "shelfMode-hidden")->isChecked());
    }

    void clearAllAsksFirst()
    {
        m_f->addNote(QStringLiteral("one"));
        m_f->addNote(QStringLiteral("two"));
        NotesPage page(m_f->services);
        page.show();

        button(page, "clearAllNotes")->click();
        // click() has returned while the question is still open, so the page must not wait for the
        // answer inside the click handler; a blocking dialog would hang the test here.
        QVERIFY(page.clearConfirmation());
        QCOMPARE(page.clearConfirmation()->text(),
            QStringLiteral("This permanently removes every floating note from this computer."));
        page.clearConfirmation()->button(QMessageBox::Cancel)->click();
        // Cancelling leaves both notes, and the same button can ask again afterwards.
        QCOMPARE(m_f->notes.notes().size(), 2);

        button(page, "clearAllNotes")->click();
        QAbstractButton* clear = nullptr;
        // Cancel is a standard button and can be asked for by its role, but the confirming one is
        // found by its text, so a change of wording fails at the check after the loop.
        for (QAbstractButton* candidate : page.clearConfirmation()->buttons()) {
            if (candidate->text() == QStringLiteral("Clear notes"))
                clear = candidate;
        }
        QVERIFY(clear);
        clear->click();
        QVERIFY(m_f->notes.notes().isEmpty());
        // Clearing the notes also takes the shelf off the screen, and the page falls back to its
        // empty state without being rebuilt.
        QVERIFY(!m_f->notes.isPanelVisible());
        QVERIFY(!page.findChild<QWidget*>(QStringLiteral("notesEmptyState"))->isHidden());
    }

    void captureStartsAndStopsOnlyItsOwnDictation()
    {
        m_f->grantPermissions();
        NotesPage page(m_f->services);
        DictationCoordinator& coordinator = m_f->app.base.coordinator;

        button(page, "emptyCapture")->click();
        QCOMPARE(coordinator.state(), DictationState::recording);
        // The destination tells whose dictation it is: one started from this page goes to the
        // bubble, that is, into the notes.
        QVERIFY(coordinator.destination() == DictationDestination::bubble());
        // A second click stops it; too short a take goes back to idle.
        button(page, "emptyCapture")->click();
        QVERIFY(m_f->app.base.runUntilIdle());

        // Now a dictation that the page did not start is under way, one that inserts its text
        // elsewhere.
        QVERIFY(m_f->app.base.record(DictationDestination::insert(), 100));
        // capture() must leave it alone: neither stop it, as it would its own, nor redirect it to
        // the notes. State and destination are both checked for that reason.
        page.capture();
        QCOMPARE(coordinator.state(), DictationState::recording);
        QVERIFY(coordinator.destination() == DictationDestination::insert());
        // The page will not end this dictation, so the test does, and lets the coordinator come to
        // rest before the fixture is taken down.
        coordinator.stop();
        QVERIFY(m_f->app.base.runUntilIdle());
    }

    void cardsKeepTheirStateAcrossChanges()
    {
        // 60 times five characters makes a text of 300, long enough for the card to have something
        // to expand.
        m_f->addNote(QStringLiteral("word ").repeated(60));
        NotesPage page(m_f->services);
        BubbleStickyNote* card = page.cards().first();
        card->toggleExpanded();
        m_f->addNote(QStringLiteral("newer"));
        QCOMPARE(page.cards().size(), 2);
        // Pointers are compared on purpose: the old card must be the same widget, moved to the end
        // behind the newer note. A page that built its cards anew would lose the expanded state.
        QCOMPARE(page.cards().last(), card);
        QVERIFY(card->isExpanded());
    }

    // Every day's cards stand on the page's one set of columns, 22 pt apart, each row 26 pt
    // below the tallest card of the row above, whatever number of cards the day has.
    void cardsStandOnOneColumnSet()
    {
        m_f->addNote(QStringLiteral("The only note of yesterday"), 1);
        // Today gets four cards, this long one and three short ones, so with three columns its
        // grid has a second row; yesterday's grid has a single card.
        m_f->addNote(QStringLiteral("word ").repeated(50));
        for (int i = 0; i < 3; ++i)
            m_f->addNote(QStringLiteral("Today's note number %1").arg(i));
        NotesPage page(m_f->services);
        // Positions mean something only once the page has been laid out at a known size, so the
        // shot is taken before anything is measured. At this size the grid has the three columns
        // expected below.
        PagesFixture::shoot(page, QSize(1100, 900), QStringLiteral("notes-grid"));
        const QList<NotesGrid*> grids = page.findChildren<NotesGrid*>();
        QCOMPARE(grids.size(), 2);
        // Columns are worked out once, from the first grid, and both grids are held to them; a
        // grid that fitted its columns to its own number of cards would fail.
        const NotesGrid::Columns columns = NotesGrid::columnsFor(grids.first()->contentsRect().width());
        QCOMPARE(columns.count, 3);
        // Positions are mapped to the page because each grid's own coordinates start at zero and
        // would hide a shift between the two days.
        const int left = grids.first()->mapTo(&page, QPoint()).x();
        for (const NotesGrid* grid : grids) {
            QCOMPARE(grid->mapTo(&page, QPoint()).x(), left);
            const QList<QWidget*>& cards = grid->cards();
            for (int i = 0; i < cards.size(); ++i) {
                const QWidget* card = cards.at(i);
                // Cards fill a row from left to right: with three columns, card 3 has remainder 0
                // and starts the next row at the left edge.
                QCOMPARE(card->x(), (i % columns.count) * (columns.width + NotesGrid::columnSpacing));
                QCOMPARE(card->width(), columns.width);
                int rowAbove = 0;
                // Goes over the row above card i. For i = 3 and three columns j starts at (1 - 1)
                // * 3 = 0 and stops before 3, so cards 0 to 2 are measured. In the first row j
                // starts at -3, the loop does not run and the expected top stays 0.
                // QRect::bottom() is the last row inside the card, hence the added 1.
                for (int j = (i / columns.count - 1) * columns.count; j >= 0 && j < i - i % columns.count; ++j)
                    rowAbove = std::max(rowAbove, cards.at(j)->geometry().bottom() + 1 + NotesGrid::rowSpacing);
                QCOMPARE(card->y(), rowAbove);
            }
        }
    }

    // Makes pictures to look at and compares nothing itself. The empty page lives in its own
    // block, so it is gone before the first note is added.
    void screenshots()
    {
        m_f->grantPermissions();
        {
            NotesPage empty(m_f->services);
            PagesFixture::shoot(empty, QSize(900, 640), QStringLiteral("notes-empty"));
        }
        m_f->addNote(QStringLiteral("Ask Priya about the venue deposit before Friday."), 1, QStringLiteral("Slack"));
        m_f->addNote(QStringLiteral("word ").repeated(70));
        m_f->addNote(QStringLiteral("Buy oat milk, coffee beans and batteries."), 0, QStringLiteral("Text Editor"));
        m_f->addNote(QStringLiteral("Idea: a weekly review template."));
        NotesPage page(m_f->services);
        PagesFixture::shoot(page, QSize(1100, 900), QStringLiteral("notes"));
        page.setQuery(QStringLiteral("zebra"));
        PagesFixture::shoot(page, QSize(900, 640), QStringLiteral("notes-no-match"));
    }

private:
    // Stops the whole run with the missing name instead of returning null. QVERIFY cannot do this
    // here: on failure it returns without a value, which a function returning a pointer does not
    // allow.
    static QAbstractButton* button(QWidget& page, const QByteArray& name)
    {
        auto* found = page.findChild<QAbstractButton*>(QString::fromUtf8(name));
        if (!found)
            qFatal("no button %s", name.constData());
        return found;
    }

    // Holds the store, the model and the services that the pages use, so it must outlive them.
    std::unique_ptr<PagesFixture> m_f;
};

QTEST_MAIN(TestNotesPage)
#include "TestNotesPage.moc"
