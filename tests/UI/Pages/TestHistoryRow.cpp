/*
 * Checks a row of the dictation history: the title made from a transcript, its metadata line, its
 * wide and compact headers, and the copy, save and delete actions. Qt Test calls init() before
 * each test and cleanup() after it, so each starts with a new PagesFixture, whose clock,
 * pasteboard, notes and history store the row works on. Rows are locals of the test functions and
 * so are gone before the fixture whose services they were given. Time passes only when a test
 * advances the fixture, which lets the copied mark be checked without real waiting.
 */
#include "UI/Pages/History/HistoryRow.h"

#include "Engine/EngineSettingsKeys.h"
#include "PagesFixture.h"
#include "UI/Pages/History/TranscriptTitle.h"
#include "UI/Pages/PageFormats.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

class TestHistoryRow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_f = std::make_unique<PagesFixture>(); }
    void cleanup() { m_f.reset(); }

    void title_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << ""
                               << "Untitled dictation";
        QTest::newRow("only blanks") << " \n\t "
                                     << "Untitled dictation";
        // Title trimming leaves nothing of a text with no letter or digit, so the placeholder
        // stands in, as it does for empty text.
        QTest::newRow("only punctuation") << "… ?! ."
                                          << "Untitled dictation";
        // Both limits apply at once here: the sentence has eight words before its full stop, and
        // the title stops after the seventh.
        QTest::newRow("seven of a long sentence") << "one two three four five six seven eight. Next."
                                                  << "One two three four five six seven";
        QTest::newRow("no sentence mark") << "alpha beta gamma delta epsilon zeta eta theta"
                                          << "Alpha beta gamma delta epsilon zeta eta";
        QTest::newRow("leading question mark") << "? what now"
                                               << "What now";
        // The cut is made at the first sentence mark without looking at what follows it: "3.5
        // kilos of flour" becomes "3".
        QTest::newRow("a decimal point ends it") << "3.5 kilos of flour"
                                                 << "3";
        // Only the two ends lose their punctuation: the opening quote and the "!" go, while the
        // comma, the closing quote and the dash inside stay.
        QTest::newRow("ends trimmed, middle kept") << "\"well, then\" — she said!"
                                                   << "Well, then\" — she said";
        QTest::newRow("line breaks are spaces") << "first\nline\n\nsecond"
                                                << "First line second";
    }

    void title()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(TranscriptTitle::of(text), title);
    }

    void metadata_data()
    {
        QTest::addColumn<std::optional<QString>>("appName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // TIME stands for the locale's hour and minute.
        QTest::newRow("with an application") << std::optional<QString>(QStringLiteral("Text Editor")) << "two words"
                                             << "Text Editor · TIME · 2 words";
        QTest::newRow("without one") << std::optional<QString>() << "one"
                                     << "TIME · 1 word";
        // An empty name counts as no name at all: the line must not start with a lone separator.
        QTest::newRow("with an empty name") << std::optional<QString>(QString()) << ""
                                            << "TIME · 0 words";
    }

    void metadata()
    {
        QFETCH(std::optional<QString>, appName);
        QFETCH(QString, text);
        QFETCH(QString, line);
        const TranscriptEntry entry {QUuid::createUuid(), text, m_f->app.base.clock.now(), std::nullopt, appName};
        const QString time = PageFormats::shortTime(entry.date);
        // The separator between hour and minute depends on the locale, and testing only the start
        // leaves room for an AM or PM mark after it.
        QVERIFY(time.startsWith(QStringLiteral("12:00")) || time.startsWith(QStringLiteral("12.00")));
        QCOMPARE(HistoryRow::metadata(entry), QString(line).replace(QStringLiteral("TIME"), time));
    }

    void wideOrCompactByWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short title") << QStringLiteral("a short one");
        QTest::newRow("long title") << QStringLiteral("The new build fixes the crash on startup and the slow sync");
    }

    // The one-line header only where the title fits whole; the two-line one shows it uncut.
    void wideOrCompactByWidth()
    {
        QFETCH(QString, text);
        HistoryRow row(m_f->services, entry(text));
        row.setExpanded(true);
        row.show();
        const int wide = row.wideHeaderWidth();
        // One pixel below the width the row asks for must already give the compact header, so an
        // error of one pixel in that limit shows up here.
        row.resize(wide - 1, 200);
        QVERIFY(row.isCompact());
        auto* title = row.findChild<QLabel*>(QStringLiteral("rowTitle"));
        // The label must hold the whole title in both layouts; a shortened one would differ from
        // title() for the long sample.
        QCOMPARE(title->text(), row.title());
        row.resize(wide + 100, 200);
        QVERIFY(!row.isCompact());
        QCOMPARE(title->text(), row.title());
        QVERIFY(row.isExpanded());
    }

    void copyAndItsEnd()
    {
        HistoryRow row(m_f->services, entry(QStringLiteral("copy me")));
        row.copy();
        QCOMPARE(m_f->pasteboard.string(), QStringLiteral("copy me"));
        QVERIFY(row.isCopied());
        QCOMPARE(button(row, "copyTranscript")->text(), QStringLiteral("Copied"));
        m_f->app.base.main.advance(1.0);
        row.copy();
        // The steps add up to 1.2 since the first copy but only 0.2 since the second, and the mark
        // is gone: copying again does not prolong it.
        m_f->app.base.main.advance(0.2);
        QVERIFY(!row.isCopied());
    }

    void saveAsNoteTurnsToSaved()
    {
        m_f->addNote(QStringLiteral(" keep this "));
        HistoryRow row(m_f->services, entry(QStringLiteral("Keep this")));
        // Another case or surrounding blanks are another text.
        QVERIFY(!row.isSaved());
        row.saveAsNote();
        // New notes go to the front of the list, so first() is the one just saved and not the one
        // added at the start.
        QCOMPARE(m_f->notes.notes().first().text, QStringLiteral("Keep this"));
        QVERIFY(row.isSaved());
        QCOMPARE(button(row, "saveAsNote")->text(), QStringLiteral("Saved"));
        // A disabled button ignores clicks, so the same text cannot be saved a second time from
        // this row.
        QVERIFY(!button(row, "saveAsNote")->isEnabled());
    }

    void deleteRereadsTheStore()
    {
        m_f->app.base.defaults.setBoolean(EngineSettingsKeys::historyEnabled, true);
        m_f->app.history.add(QStringLiteral("stays"));
        m_f->app.history.add(QStringLiteral("goes"));
        // The model gets its list by hand here. It can shrink to one entry below only if remove()
        // hands it the store's new contents.
        m_f->model().setHistory(m_f->app.history.entries());
        // Entries stand newest first, so this row shows "goes", and "stays" must be the one left.
        HistoryRow row(m_f->services, m_f->app.history.entries().first());
        row.remove();
        QCOMPARE(m_f->model().history().size(), 1);
        QCOMPARE(m_f->model().history().first().text, QStringLiteral("stays"));
        // The file holds what the page shows.
        TranscriptHistoryStore reread(m_f->app.base.defaults, m_f->app.base.clock, m_f->app.dir.path());
        QCOMPARE(reread.entries(), m_f->model().history());
    }

private:
    TranscriptEntry entry(const QString& text) const
    {
        // Each call makes a new id, so two entries with the same text are still different entries.
        return TranscriptEntry {QUuid::createUuid(), text, m_f->app.base.clock.now(), std::nullopt, std::nullopt};
    }

    static QAbstractButton* button(QWidget& row, const char* name)
    {
        return row.findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    // Rebuilt for each test; it has to outlive the rows, which use its services.
    std::unique_ptr<PagesFixture> m_f;
};

// The class declares Q_OBJECT in a .cpp file, so the moc output has to be included below, after
// the class is complete.
QTEST_MAIN(TestHistoryRow)
#include "TestHistoryRow.moc"
