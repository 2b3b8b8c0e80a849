/*
 * Tests the home page's list of recent dictations at two levels. The table-driven tests call the
 * static functions `title`, `meta`, `relative` and `followNewest` directly, with no page. The
 * others build a RecentFixture, which fills the model, shows the page and then looks up the list
 * widget. They go on to change the history, the notes or the manual clock and read the outcome
 * from the rows, buttons and cards, so what they check is how the widgets follow the model.
 */
#include "HomePageFixture.h"

#include "Engine/Day/DayCalendar.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomeRecentDictations.h"
#include "UI/Pages/Home/HomeRecentRow.h"

#include <QTest>

// Lets `addColumn` and `QFETCH` carry the optional ids of the expansion table. It stands outside
// the unnamed namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(std::optional<QUuid>)

namespace {

// Each call makes a new id, so two entries with the same text are still different dictations. The
// two optional fields at the end stay empty; a test that needs an app name sets it afterwards.
TranscriptEntry entry(const QString& text, const QDateTime& date)
{
    return {QUuid::createUuid(), text, date, std::nullopt, std::nullopt};
}

// History on, `count` entries newest first, the page in its everyday variant.
struct RecentFixture
{
    explicit RecentFixture(int count, bool historyOn = true)
    {
        QList<TranscriptEntry> history;
        // The number falls as the index rises: a count of 3 gives 3, 2, 1, so row 0 holds the
        // highest. All entries carry the same clock time, so only their place in the list says
        // which is newest.
        for (int i = 0; i < count; ++i)
            history.append(entry(QStringLiteral("dictation number %1").arg(count - i), home.app.base.clock.now()));
        home.model().setHistory(history);
        home.model().setHistoryEnabled(historyOn);
        home.model().setTutorialDismissed(true);
        home.grant(true, true);
        home.show();
        recent = home.page->column()->findChild<HomeRecentDictations*>();
    }

    // Reads the current rows on each call, so it also finds the right row after a history change.
    // The index must be below the number of rows shown, which may be less than `count`.
    HomeRecentRow* row(int index) { return recent->rows().at(index); }

    HomePageFixture home;
    // Points into the widget tree of `home`, which owns it; it is set last in the constructor,
    // once the page is shown.
    HomeRecentDictations* recent = nullptr;
};

} // namespace

class TestHomeRecentDictations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Together the cases fix the rule: marks before the first word are dropped, the title ends at
    // the first full stop, at most seven words are kept, and a text without words gets the
    // fallback title.
    void theTitleIsTheFirstSentenceCapitalised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("first sentence") << QStringLiteral("hello world. second sentence")
                                        << QStringLiteral("Hello world");
        QTest::newRow("a stop inside a number")
            << QStringLiteral("meet me at 3.30 tomorrow") << QStringLiteral("Meet me at 3");
        QTest::newRow("leading marks") << QStringLiteral("...and then we left") << QStringLiteral("And then we left");
        QTest::newRow("seven words") << QStringLiteral("one two three four five six seven eight")
                                     << QStringLiteral("One two three four five six seven");
        QTest::newRow("only marks") << QStringLiteral("?!") << QStringLiteral("Untitled dictation");
        QTest::newRow("empty") << QString() << QStringLiteral("Untitled dictation");
        QTest::newRow("a line break is a space") << QStringLiteral("two\nwords") << QStringLiteral("Two words");
        // Only marks before the first word go: the opening quote is dropped, while the comma and
        // the closing quote stay.
        QTest::newRow("inner marks stay")
            << QStringLiteral("“well, maybe” she said") << QStringLiteral("Well, maybe” she said");
        // Upper-casing ß gives two letters, so the 15 characters here become 16. Upper-casing a
        // single QChar would leave the ß as it is; the first letter has to be upper-cased as a
        // string.
        QTest::newRow("upper-casing may grow")
            << QStringLiteral("ßtraße ist lang") << QStringLiteral("SStraße ist lang");
    }

    void theTitleIsTheFirstSentenceCapitalised()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(HomeRecentDictations::title(text), title);
    }

    void theMetaLineCountsWords()
    {
        // The entries below carry this same moment, so the time part is "Just now" and only the
        // word count varies.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000);
        const DayCalendar us = DayCalendar::forLocale(QStringLiteral("en_US"));
        QCOMPARE(HomeRecentDictations::meta(entry(QStringLiteral("single"), now), now, us),
            QStringLiteral("Just now · 1 word"));
        // The double space counts as one separator; splitting at each space would find an empty
        // third word.
        QCOMPARE(HomeRecentDictations::meta(entry(QStringLiteral("two  words"), now), now, us),
            QStringLiteral("Just now · 2 words"));
        QCOMPARE(HomeRecentDictations::meta(entry(QString(), now), now, us), QStringLiteral("Just now · 0 words"));
    }

    // Most cases come in pairs, the last second of one unit and the first of the next. Counts are
    // rounded down: 3599 s is 59 minutes and 59 seconds, so "59m ago", and 604799 s is one second
    // short of seven days, so "6d ago".
    void relativeTimesStepAtTheirBoundaries_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("text");
        // A negative value puts the dictation 30 s after `now`, as when a clock has been set back;
        // it must not yield a negative count.
        QTest::newRow("in the future") << qint64(-30) << QStringLiteral("Just now");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("Just now");
        QTest::newRow("60 s") << qint64(60) << QStringLiteral("1m ago");
        QTest::newRow("3599 s") << qint64(3599) << QStringLiteral("59m ago");
        QTest::newRow("3600 s") << qint64(3600) << QStringLiteral("1h ago");
        QTest::newRow("86399 s") << qint64(86399) << QStringLiteral("23h ago");
        QTest::newRow("86400 s") << qint64(86400) << QStringLiteral("1d ago");
        QTest::newRow("604799 s") << qint64(604799) << QStringLiteral("6d ago");
        QTest::newRow("a week: month and day") << qint64(604800) << QStringLiteral("Mar 5");
    }

    void relativeTimesStepAtTheirBoundaries()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, text);
        // 604800 s before noon on 12 March is 5 March. Starting at noon, the hour that US daylight
        // saving shifts within that week cannot move the result to another date.
        const QDateTime now(QDate(2026, 3, 12), QTime(12, 0));
        QCOMPARE(
            HomeRecentDictations::relative(now.addSecs(-ago), now, DayCalendar::forLocale(QStringLiteral("en_US"))),
            text);
    }

    // `before` and `after` are the histories around a change, newest first, and `expanded` is the
    // row open until then. The ids are made once here, so the same letter means the same dictation
    // in all columns of a case.
    void theExpansionFollowsTheNewestDictation_data()
    {
        const QUuid a = QUuid::createUuid();
        const QUuid b = QUuid::createUuid();
        const QUuid c = QUuid::createUuid();
        const QUuid d = QUuid::createUuid();
        const QUuid e = QUuid::createUuid();
        QTest::addColumn<QList<QUuid>>("before");
        QTest::addColumn<QList<QUuid>>("after");
        QTest::addColumn<std::optional<QUuid>>("expanded");
        QTest::addColumn<std::optional<QUuid>>("result");
        // With no new dictation, a list in which all rows are closed stays closed; opening the
        // newest here would undo a user's collapse.
        QTest::newRow("unchanged") << QList {a, b} << QList {a, b} << std::optional<QUuid>() << std::optional<QUuid>();
        QTest::newRow("none expanded: the newest")
            << QList {a} << QList {b, a} << std::optional<QUuid>() << std::optional(b);
        QTest::newRow("the newest was open: the new one takes over")
            << QList {a, b} << QList {c, a, b} << std::optional(a) << std::optional(c);
        QTest::newRow("another open row stays")
            << QList {a, b} << QList {c, a, b} << std::optional(b) << std::optional(b);
        // Only the first four of `after` get rows: e, a, b and c. The open d is now fifth and has
        // none, so the expansion goes to e.
        QTest::newRow("pushed out of the four: the newest")
            << QList {a, b, c, d} << QList {e, a, b, c, d} << std::optional(d) << std::optional(e);
        QTest::newRow("history emptied") << QList {a} << QList<QUuid> {} << std::optional(a) << std::optional<QUuid>();
    }

    void theExpansionFollowsTheNewestDictation()
    {
        QFETCH(QList<QUuid>, before);
        QFETCH(QList<QUuid>, after);
        QFETCH(std::optional<QUuid>, expanded);
        QFETCH(std::optional<QUuid>, result);
        QCOMPARE(HomeRecentDictations::followNewest(before, after, expanded), result);
    }

    void atMostFourRowsWithDividersBetween_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("dividers");
        QTest::newRow("one") << 1 << 1 << 0;
        QTest::newRow("five") << 5 << 4 << 3;
    }

    void atMostFourRowsWithDividersBetween()
    {
        QFETCH(int, entries);
        QFETCH(int, rows);
        QFETCH(int, dividers);
        RecentFixture fixture(entries);
        QCOMPARE(fixture.recent->rows().size(), rows);
        QCOMPARE(fixture.recent->dividerCount(), dividers);
        // The newest row opens on first display.
        QVERIFY(fixture.row(0)->isExpanded());
        QVERIFY(fixture.row(0)->fullText()->isVisible());
        // With a single entry there is no row 1 to ask for.
        if (rows > 1)
            QVERIFY(!fixture.row(1)->isExpanded());
        fixture.home.render(QStringLiteral("home-recent-%1").arg(entries));
    }

    // The switch outranks the entries: the three dictations stay in the model while the card is
    // shown, and they reappear as rows once history is turned on.
    void historyOffShowsItsCardEvenWithEntries()
    {
        RecentFixture fixture(3, false);
        QCOMPARE(fixture.recent->variant(), HomeRecentDictations::Variant::historyOff);
        auto* turnOn = fixture.recent->emptyCard()->findChild<MirvaneButton*>(QStringLiteral("turnOnHistory"));
        QVERIFY(turnOn);
        fixture.home.render(QStringLiteral("home-recent-history-off"));
        QTest::mouseClick(turnOn, Qt::LeftButton);
        QVERIFY(fixture.home.model().historyEnabled());
        // A missing key reads as false here, so the comparison passes only if the click really
        // stored the setting.
        QCOMPARE(
            fixture.home.app.base.defaults.boolean(QStringLiteral("mirvane.history.enabled")).valueOr(false), true);
        QCOMPARE(fixture.recent->variant(), HomeRecentDictations::Variant::list);
        QCOMPARE(fixture.recent->rows().size(), 3);
    }

    void anEmptyHistoryPromisesTheNextDictation()
    {
        RecentFixture fixture(0);
        QCOMPARE(fixture.recent->variant(), HomeRecentDictations::Variant::empty);
        // Unlike the card for history turned off, this one has nothing to press.
        QVERIFY(!fixture.recent->emptyCard()->findChild<MirvaneButton*>());
        // The title and its message stay together, 3 pt apart, however tall the card is.
        QCoreApplication::processEvents();
        QWidget* card = fixture.recent->emptyCard();
        const QList<ThemeLabel*> texts = card->findChildren<ThemeLabel*>();
        QCOMPARE(texts.size(), 2);
        // `bottom()` is the last pixel row inside the label, hence the extra 1. A title at y 10
        // with height 20 has its bottom at 29; a message at 33 then gives 33 - 29 - 1 = 3.
        QCOMPARE(texts.at(1)->y() - texts.at(0)->geometry().bottom() - 1, 3);
    }

    // Rows are copied at 0 and at 0.6 on the manual clock. At 1.3 the first reset is past due
    // while the second copy is only 0.7 old and must still show; at 1.9 the second is 1.3 old and
    // has been reset.
    void copyShowsCopiedUntilItsOwnResetFires()
    {
        RecentFixture fixture(2);
        fixture.recent->copy(fixture.row(0)->entry());
        QCOMPARE(fixture.home.pasteboard.string(), fixture.row(0)->entry().text);
        QCOMPARE(fixture.row(0)->copyButton()->text(), QStringLiteral("Copied"));
        QCOMPARE(fixture.row(0)->copyButton()->buttonStyle().variant, MirvaneButtonVariant::chip);
        fixture.home.app.base.main.advance(0.6);
        // A second entry takes the copied state; the first reset then does nothing.
        fixture.recent->copy(fixture.row(1)->entry());
        QCOMPARE(fixture.row(0)->copyButton()->text(), QStringLiteral("Copy"));
        fixture.home.app.base.main.advance(0.7);
        QCOMPARE(fixture.row(1)->copyButton()->text(), QStringLiteral("Copied"));
        fixture.home.app.base.main.advance(0.6);
        QCOMPARE(fixture.row(1)->copyButton()->text(), QStringLiteral("Copy"));
    }

    void copyingAgainDoesNotExtendTheCopiedState()
    {
        RecentFixture fixture(1);
        fixture.recent->copy(fixture.row(0)->entry());
        fixture.home.app.base.main.advance(1.0);
        // Copied again at 1.0 and read at 1.3. Had this call restarted the delay, the button would
        // still say "Copied", as the test above shows it does 0.7 after a copy.
        fixture.recent->copy(fixture.row(0)->entry());
        fixture.home.app.base.main.advance(0.3);
        QCOMPARE(fixture.row(0)->copyButton()->text(), QStringLiteral("Copy"));
    }

    void aNoteWithTheSameTextMarksTheRowSaved()
    {
        RecentFixture fixture(1);
        MirvaneButton* save = fixture.row(0)->saveButton();
        QVERIFY(save->isEnabled());
        // Canonically equal: a precomposed é against e and a combining accent.
        fixture.home.model().setHistory({entry(QStringLiteral("caf\u00e9 later"), fixture.home.app.base.clock.now())});
        // The note gets neither optional argument, so its text alone can tie it to the row.
        const std::optional<BubbleNote> note
            = fixture.home.notes.addNote(QStringLiteral("cafe\u0301 later"), std::nullopt, std::nullopt);
        // The history was replaced by an entry with a new id, so the button is fetched again
        // rather than read through the earlier pointer.
        save = fixture.row(0)->saveButton();
        QVERIFY(!save->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("Saved"));
        QCOMPARE(save->accessibleName(), QStringLiteral("Saved as note"));
        fixture.home.notes.remove(note->id);
        // Reads the same button through the pointer from before the removal, so it relies on a
        // notes change updating the row in place.
        QVERIFY(save->isEnabled());
    }

    void rowsToggleOneAtATime()
    {
        RecentFixture fixture(3);
        // Row 0 opened by itself when the page was shown, so opening row 2 has to close it.
        QTest::mouseClick(fixture.row(2)->summaryButton(), Qt::LeftButton);
        QVERIFY(fixture.row(2)->isExpanded());
        QVERIFY(!fixture.row(0)->isExpanded());
        QCOMPARE(fixture.row(2)->chevron()->accessibleName(), QStringLiteral("Collapse dictation"));
        QTest::mouseClick(fixture.row(2)->chevron(), Qt::LeftButton);
        for (HomeRecentRow* row : fixture.recent->rows())
            QVERIFY(!row->isExpanded());
        // The next dictation opens the newest row again.
        QList<TranscriptEntry> history = fixture.home.model().history();
        // No row is open at this point, so this is the "none expanded: the newest" case of the
        // expansion table, now through the widgets.
        history.prepend(entry(QStringLiteral("a new one"), fixture.home.app.base.clock.now()));
        fixture.home.model().setHistory(history);
        QVERIFY(fixture.row(0)->isExpanded());
        QCOMPARE(fixture.row(0)->titleLabel()->text(), QStringLiteral("A new one"));
    }

    void theSummaryDescribesTheSource()
    {
        // Starts empty, so setting the history below also switches from the empty card to the
        // list. The sole row opens at once, which is why its summary offers to collapse.
        RecentFixture fixture(0);
        TranscriptEntry dictated = entry(QStringLiteral("hello there"), fixture.home.app.base.clock.now());
        dictated.appName = QStringLiteral("Text Editor");
        fixture.home.model().setHistory({dictated});
        HomeRecentRow* row = fixture.row(0);
        QCOMPARE(row->summaryButton()->accessibleName(), QStringLiteral("Collapse Hello there"));
        QCOMPARE(row->summaryButton()->accessibleDescription(),
            QStringLiteral("Dictated in Text Editor. Just now · 2 words"));
    }
};

QTEST_MAIN(TestHomeRecentDictations)
#include "TestHomeRecentDictations.moc"
