/*
 * Drives HistoryPage on a fixture that holds a transcript store, a settings store, a model and a
 * clock the tests can set. Most tests first save transcripts through dictate(), which fills the
 * store and hands its entries to the model, and then build the page from the fixture's services.
 * They find widgets by object name, click them and compare the page with the model, the saved
 * setting and the history file. The last test renders the page and measures pixels to check that
 * it can be read in both appearances.
 */
#include "UI/Pages/History/HistoryPage.h"

#include "Engine/EngineSettingsKeys.h"
#include "PagesFixture.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/ThemeScrollBar.h"
#include "UI/Pages/History/HistoryRow.h"
#include "UI/Theme/Theme.h"
#include "support/Legibility.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

class TestHistoryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f = std::make_unique<PagesFixture>(); }
    // Runs after a failed test too, so a test that stops while the application is dark does not
    // affect the next one.
    void cleanup()
    {
        m_f.reset();
        Theme::setApplicationAppearance(ThemeAppearance::light);
    }

    void emptyStateFollowsTheSaveSwitch()
    {
        // Nothing has been switched on in the fresh fixture, so this is the page as a new user
        // finds it.
        HistoryPage page(m_f->services);
        QCOMPARE(page.subtitle(), QStringLiteral("Off — dictations are not saved"));
        QCOMPARE(label(page, "historyEmptyTitle"), QStringLiteral("History is off"));
        QVERIFY(label(page, "historyEmptyBody").contains(QStringLiteral("your last 50 dictations")));
        QVERIFY(button(page, "clearHistory")->isHidden());

        // One click has to reach four places: the model, the saved setting, the switch on the page
        // and the texts of the empty state.
        button(page, "turnOnHistory")->click();
        QVERIFY(m_f->model().historyEnabled());
        QCOMPARE(
            m_f->app.base.defaults.boolean(EngineSettingsKeys::historyEnabled).optional(), std::optional<bool>(true));
        QVERIFY(button(page, "saveTranscripts")->isChecked());
        QCOMPARE(page.subtitle(), QStringLiteral("Stored only on this computer — last 50"));
        QCOMPARE(label(page, "historyEmptyTitle"), QStringLiteral("Your dictations will appear here"));
        QVERIFY(button(page, "turnOnHistory")->isHidden());
    }

    void switchingSavingOffKeepsTheTranscripts()
    {
        dictate({QStringLiteral("first one")});
        HistoryPage page(m_f->services);
        // dictate() has switched saving on, so this click switches it off. That stops new
        // transcripts only: the row stays, and so does the button to clear it.
        button(page, "saveTranscripts")->click();
        QVERIFY(!m_f->model().historyEnabled());
        QCOMPARE(
            m_f->app.base.defaults.boolean(EngineSettingsKeys::historyEnabled).optional(), std::optional<bool>(false));
        QCOMPARE(page.rows().size(), 1);
        QVERIFY(!button(page, "clearHistory")->isHidden());
        QCOMPARE(page.subtitle(), QStringLiteral("Off — dictations are not saved"));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("texts");
        // Newest first, the reverse of the order in which search() adds them.
        const QStringList all {"Dear team", "no app here", "Meeting notes"};
        // A query of blanks filters nothing.
        QTest::newRow("blanks") << " \t" << all;
        // The word is in none of the texts, so these two are found through the application they
        // were dictated into, and the entry without one drops out.
        QTest::newRow("application name") << "editor" << QStringList {"Dear team", "Meeting notes"};
        QTest::newRow("letter case") << "NO APP" << QStringList {"no app here"};
        QTest::newRow("nothing") << "zebra" << QStringList {};
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, texts);
        m_f->app.base.defaults.setBoolean(EngineSettingsKeys::historyEnabled, true);
        m_f->app.history.add(
            QStringLiteral("Meeting notes"), QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
        m_f->app.history.add(QStringLiteral("no app here"));
        m_f->app.history.add(
            QStringLiteral("Dear team"), QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
        m_f->model().setHistory(m_f->app.history.entries());
        HistoryPage page(m_f->services);
        page.setQuery(query);
        QStringList shown;
        for (HistoryRow* row : page.rows())
            shown << row->entry().text;
        QCOMPARE(shown, texts);
        // Shown even for the query of blanks, which filters nothing but still leaves something in
        // the field to clear.
        QVERIFY(!button(page, "clearHistorySearch")->isHidden());
        QCOMPARE(!page.findChild<QWidget*>(QStringLiteral("historyNoMatch"))->isHidden(), texts.isEmpty());
        // Clear acts on the whole history and not on the matches, so it stays available when a
        // search finds nothing.
        QVERIFY(!button(page, "clearHistory")->isHidden());
    }

    void daySectionsWithCounts()
    {
        // Saved from the oldest day to the newest, because the entries keep the order in which
        // they were added.
        dictate({QStringLiteral("three days ago")}, 3);
        dictate({QStringLiteral("yesterday")}, 1);
        dictate({QStringLiteral("today one"), QStringLiteral("today two")});
        HistoryPage page(m_f->services);
        QStringList titles;
        for (QLabel* title : page.findChildren<QLabel*>(QStringLiteral("historyDayTitle")))
            titles << title->text();
        // The fixture's clock stands on a Monday, June 1: three days earlier is Friday, May 29.
        // Only today and yesterday are named by word.
        QCOMPARE(titles, (QStringList {"Today", "Yesterday", "Friday, May 29"}));
        QStringList counts;
        for (QLabel* count : page.findChildren<QLabel*>(QStringLiteral("historyDayCount")))
            counts << count->text();
        QCOMPARE(counts, (QStringList {"2", "1", "1"}));
        // Dividers between rows only: one in the day of two.
        QCOMPARE(page.findChildren<QWidget*>(QStringLiteral("historyDivider")).size(), 1);

        page.setQuery(QStringLiteral("two"));
        counts.clear();
        for (QLabel* count : page.findChildren<QLabel*>(QStringLiteral("historyDayCount")))
            counts << count->text();
        // Only "today two" matches, so the count covers matches and not all of the day's
        // transcripts. findChildren() also returns labels that merely wait to be deleted, so the
        // old sections must be gone by the time setQuery() returns.
        QCOMPARE(counts, QStringList {"1"});
    }

    void oneRowOpenAtATime()
    {
        dictate({QStringLiteral("oldest"), QStringLiteral("middle"), QStringLiteral("newest")});
        // A copy taken before anything is deleted, so the indices keep their meaning: 0 is newest,
        // 1 is middle and 2 is oldest.
        const QList<TranscriptEntry> entries = m_f->model().history();
        HistoryPage page(m_f->services);
        // A new page opens the newest transcript by itself.
        QCOMPARE(page.expandedEntryID(), entries.at(0).id);

        page.toggleExpanded(entries.at(1).id);
        QCOMPARE(page.expandedEntryID(), entries.at(1).id);
        // Counted on the rows as well, because the page could report the new row as open while the
        // old one was still expanded.
        QCOMPARE(expandedRows(page), 1);
        // Toggling the open row closes it and opens no other.
        page.toggleExpanded(entries.at(1).id);
        QCOMPARE(page.expandedEntryID(), std::nullopt);

        // With none open, a search opens nothing ...
        page.setQuery(QStringLiteral("o"));
        QCOMPARE(page.expandedEntryID(), std::nullopt);
        // ... unless nothing matched before it.
        page.setQuery(QStringLiteral("zebra"));
        page.setQuery(QStringLiteral("middle"));
        QCOMPARE(page.expandedEntryID(), entries.at(1).id);

        // Deleting the open row opens the newest remaining match.
        page.setQuery({});
        // Opens the newest row, which is also the first in the list and is deleted next. The
        // middle one is then the newest left.
        page.toggleExpanded(entries.at(0).id);
        page.rows().first()->remove();
        QCOMPARE(page.expandedEntryID(), entries.at(1).id);
        QCOMPARE(m_f->app.history.entries().size(), 2);
    }

    void clearAsksFirst()
    {
        dictate({QStringLiteral("keep me?")});
        HistoryPage page(m_f->services);
        page.show();
        button(page, "clearHistory")->click();
        // Cancelling must leave both the transcripts in the model and the file on disk.
        page.clearConfirmation()->button(QMessageBox::Cancel)->click();
        QCOMPARE(m_f->model().history().size(), 1);
        QVERIFY(QFile::exists(m_f->app.history.filePath()));

        button(page, "clearHistory")->click();
        // The confirming button has a text of its own, so it is looked up by that text and not by
        // a standard button code.
        for (QAbstractButton* candidate : page.clearConfirmation()->buttons()) {
            if (candidate->text() == QStringLiteral("Clear history"))
                candidate->click();
        }
        QVERIFY(m_f->model().history().isEmpty());
        // Clearing removes the file itself and does not leave an empty one behind.
        QVERIFY(!QFile::exists(m_f->app.history.filePath()));
        QVERIFY(!page.findChild<QWidget*>(QStringLiteral("historyEmptyState"))->isHidden());
    }

    void aDictationShowsUpAndDeletingItLeavesTheFile()
    {
        m_f->app.base.defaults.setBoolean(EngineSettingsKeys::historyEnabled, true);
        // Both the stored setting and the model's own switch are set, as dictate() does.
        m_f->model().setHistoryEnabled(true);
        HistoryPage page(m_f->services);
        // The page already exists, so the new row has to reach it through the model's change and
        // not through building the page.
        m_f->model().recordTranscript(QStringLiteral("Spoken just now"), std::nullopt, 2.0);
        QCOMPARE(page.rows().size(), 1);
        page.rows().first()->remove();
        QVERIFY(page.rows().isEmpty());
        // Once the only entry is deleted, no history file may exist.
        QVERIFY(!QFile::exists(m_f->app.history.filePath()));
    }

    void screenshots()
    {
        {
            HistoryPage off(m_f->services);
            PagesFixture::shoot(off, QSize(900, 640), QStringLiteral("history-off"));
        }
        dictate({QStringLiteral("Three days ago we agreed to move the launch. Nothing else changed.")}, 3);
        // Added to the store directly because dictate() takes only texts and this entry needs an
        // application. The model is therefore given the entries again by hand.
        m_f->app.history.add(QStringLiteral("Dear team, the build is green again after the fix to the cache."),
            QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
        m_f->model().setHistory(m_f->app.history.entries());
        dictate({QStringLiteral("Call the plumber about the kitchen sink tomorrow morning.")});
        HistoryPage page(m_f->services);
        PagesFixture::shoot(page, QSize(1100, 760), QStringLiteral("history"));
        PagesFixture::shoot(page, QSize(600, 760), QStringLiteral("history-narrow"));
    }

    void headerAndScrollBarFollowTheAppearance_data()
    {
        QTest::addColumn<ThemeAppearance>("appearance");
        QTest::newRow("light") << ThemeAppearance::light;
        QTest::newRow("dark") << ThemeAppearance::dark;
    }

    // The Clear button reads as a live control on the header photo, every text and the search
    // field's placeholder read, and the list's scroll bar is a thumb in the appearance's ink with
    // the page showing through around it.
    void headerAndScrollBarFollowTheAppearance()
    {
        QFETCH(ThemeAppearance, appearance);
        QStringList texts;
        // Fourteen rows are more than fit a panel 560 pixels high, and the scroll bar checks below
        // need a list that scrolls.
        for (int i = 0; i < 14; ++i)
            texts << QStringLiteral("Dictation number %1 about the quarterly plan").arg(i);
        dictate(texts);
        // Stands in for the window behind the page, so that whatever the page leaves transparent
        // shows a known colour.
        QWidget panel;
        auto* layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new HistoryPage(m_f->services, &panel);
        layout->addWidget(page);
        // Drawn light first, so the switch below is a change of appearance.
        Theme::setApplicationAppearance(ThemeAppearance::light);
        PagesFixture::shoot(panel, QSize(900, 560), QStringLiteral("history-scroll-before"));
        Theme::setApplicationAppearance(appearance);
        // The palette gets a fixed colour worked out for the current appearance, so it must be
        // filled after the switch and not before.
        QPalette fill = panel.palette();
        fill.setColor(QPalette::Window, Theme::color(Theme::paper, &panel));
        panel.setPalette(fill);
        panel.setAutoFillBackground(true);
        const QString name
            = appearance == ThemeAppearance::dark ? QStringLiteral("history-dark") : QStringLiteral("history-light");
        PagesFixture::shoot(panel, QSize(900, 560), name);
        const QImage rendered = panel.grab().toImage();

        auto* clear = qobject_cast<MirvaneButton*>(button(*page, "clearHistory"));
        QVERIFY(clear->isEnabled());
        // In the panel's coordinates, because the picture was taken of the panel.
        const QRect clearBox(clear->mapTo(&panel, QPoint()), clear->size());
        const QColor behind = Legibility::background(rendered, clearBox);
        // A ratio of 1 means no contrast at all. The strongest pixel is what counts, since the
        // smoothed edges of letters are always weaker than their full ink.
        double strongest = 1;
        for (int y = clearBox.top(); y <= clearBox.bottom(); ++y) {
            for (int x = clearBox.left(); x <= clearBox.right(); ++x)
                strongest = std::max(strongest, Legibility::contrast(rendered.pixelColor(x, y), behind));
        }
        QVERIFY2(strongest >= 4.5, qPrintable(QStringLiteral("Clear label at %1:1").arg(strongest)));
        // Makes sure that the search field is really on display, so that the search for faults
        // below covers its placeholder.
        QVERIFY(page->findChild<QLineEdit*>(QStringLiteral("historySearch"))->isVisibleTo(&panel));
        const QStringList faults = Legibility::faults(panel, rendered);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        auto* bar = qobject_cast<ThemeScrollBar*>(page->findChild<QScrollArea*>()->verticalScrollBar());
        // Without a range to scroll there would be no thumb to measure.
        QVERIFY(bar && bar->isVisible() && bar->maximum() > 0);
        const QPoint barAt = bar->mapTo(&panel, QPoint());
        // The list is at its top, so the lower end of the bar is empty track. This point lies on
        // the page two pixels to the left of it, at the same height.
        const QColor besideBar = rendered.pixelColor(barAt.x() - 2, barAt.y() + bar->height() - 4);
        // The same colour on the track and beside it means that the bar paints no background of
        // its own.
        QCOMPARE(rendered.pixelColor(barAt.x() + bar->width() / 2, barAt.y() + bar->height() - 4), besideBar);
        // Twelve pixels below the top of the bar, inside the thumb while the list is not scrolled.
        const QColor thumb = rendered.pixelColor(barAt.x() + bar->width() / 2, barAt.y() + 12);
        const double pageLuminance = Legibility::luminance(besideBar);
        // Ink is lighter than the page in the dark appearance and darker in the light one, so the
        // comparison turns round.
        QVERIFY2(appearance == ThemeAppearance::dark ? Legibility::luminance(thumb) > pageLuminance
                                                     : Legibility::luminance(thumb) < pageLuminance,
            "thumb in the appearance's ink");
    }

private:
    // Saved transcripts, oldest first, `daysAgo` before now.
    void dictate(const QStringList& texts, int daysAgo = 0)
    {
        m_f->app.base.defaults.setBoolean(EngineSettingsKeys::historyEnabled, true);
        m_f->model().setHistoryEnabled(true);
        const QDateTime now = m_f->app.base.clock.now();
        // Entries are dated by this clock, so it is set back while they are added. With 3 days and
        // a clock at June 1 they are dated May 29.
        m_f->app.base.clock.set(now.addDays(-daysAgo));
        for (const QString& text : texts)
            m_f->app.history.add(text);
        // Put back before anything else reads the time, or the page would name its days as seen
        // from the past.
        m_f->app.base.clock.set(now);
        // Adding to the store does not update the model here, so its entries are handed over in
        // full, including those of earlier calls.
        m_f->model().setHistory(m_f->app.history.entries());
    }

    static int expandedRows(HistoryPage& page)
    {
        int open = 0;
        for (HistoryRow* row : page.rows())
            open += row->isExpanded() ? 1 : 0;
        return open;
    }

    static QString label(QWidget& page, const char* name)
    {
        return page.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }

    // Stops the whole run with the missing name, so callers can use the result without checking it
    // for null.
    static QAbstractButton* button(QWidget& page, const char* name)
    {
        auto* found = page.findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no button %s", name);
        return found;
    }

    std::unique_ptr<PagesFixture> m_f;
};

QTEST_MAIN(TestHistoryPage)
#include "TestHistoryPage.moc"
