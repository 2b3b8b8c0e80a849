/*
 * Drives the plugins page by clicking its real buttons, then compares what the two cards show with
 * what the notes model in the fixture holds. Changes run both ways: some tests set the model first
 * and read the page, others click and read the model. Each page is a local variable, so it is gone
 * before cleanup() drops the fixture whose services it was given.
 */
#include "UI/Pages/Plugins/PluginsPage.h"

#include "PagesFixture.h"
#include "UI/Pages/Plugins/PluginCard.h"

#include <QAbstractButton>
#include <QTest>

class TestPluginsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls init() and cleanup() around each data row too, so a column count picked in one
    // row never reaches the next.
    void init() { m_f = std::make_unique<PagesFixture>(); }
    void cleanup() { m_f.reset(); }

    void cardsOffShowsTheList()
    {
        m_f->notes.setPlugin(NotesPlugin::cards, true);
        // The 4 is set while cards are on and differs from the 2 expected below, so a card that
        // showed the stored count would fail.
        m_f->notes.setCardColumns(4);
        m_f->notes.setPlugin(NotesPlugin::cards, false);
        PluginsPage page(m_f->services);
        QVERIFY(page.simpleListCard()->isShowing());
        QVERIFY(!page.simpleListCard()->offersUse());
        QVERIFY(!page.cardsCard()->isShowing());
        QVERIFY(!page.cardsCard()->offersUse());
        QVERIFY(!page.cardsCard()->showsSettings());
        // The stored count waits for the plugin to come back.
        QCOMPARE(page.cardsCard()->behaviour(),
            QStringLiteral("In the notes window: 2 notes per row instead of one long list."));
    }

    void switchingCardsOnAndOff()
    {
        PluginsPage page(m_f->services);
        button(page, "cardsSwitch")->click();
        QVERIFY(m_f->notes.plugins().enabled.contains(NotesPlugin::cards));
        QCOMPARE(m_f->notes.noteLayout(), BubbleNoteLayout::cards);
        QVERIFY(page.cardsCard()->isShowing());
        QVERIFY(page.cardsCard()->showsSettings());
        QVERIFY(!page.simpleListCard()->isShowing());
        QVERIFY(page.simpleListCard()->offersUse());

        // The list shown while cards stay on.
        button(page, "use", page.simpleListCard())->click();
        // Choosing the list changes only the layout. The plugin stays enabled, which is why the
        // cards card keeps its settings and now offers itself for use.
        QCOMPARE(m_f->notes.noteLayout(), BubbleNoteLayout::rows);
        QVERIFY(page.cardsCard()->offersUse());
        QVERIFY(page.cardsCard()->showsSettings());

        // Going back to cards first makes the switch responsible for the return to rows; otherwise
        // the layout would already be rows and the check would prove nothing.
        button(page, "use", page.cardsCard())->click();
        button(page, "cardsSwitch")->click();
        QCOMPARE(m_f->notes.noteLayout(), BubbleNoteLayout::rows);
        QVERIFY(page.simpleListCard()->isShowing());
    }

    void notesPerRow_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("two") << 2;
        QTest::newRow("three") << 3;
        QTest::newRow("four") << 4;
    }

    void notesPerRow()
    {
        QFETCH(int, columns);
        m_f->notes.setPlugin(NotesPlugin::cards, true);
        PluginsPage page(m_f->services);
        // The count is part of the button's object name, so the row "three" clicks "columns-3".
        button(page, QStringLiteral("columns-%1").arg(columns).toUtf8())->click();
        QCOMPARE(m_f->notes.plugins().cardColumns, columns);
        QCOMPARE(page.shownColumns(), columns);
        QCOMPARE(page.cardsCard()->behaviour(),
            QStringLiteral("In the notes window: %1 notes per row instead of one long list.").arg(columns));
    }

    void showWindowButton()
    {
        PluginsPage page(m_f->services);
        // This page is never shown, so isVisible() would be false for all its children; isHidden()
        // reads the button's own state.
        QVERIFY(button(page, "showNotesWindow")->isHidden());
        m_f->addNote(QStringLiteral("a note"));
        m_f->notes.setPanelVisible(false);
        QVERIFY(!button(page, "showNotesWindow")->isHidden());
        button(page, "showNotesWindow")->click();
        QVERIFY(m_f->notes.isPanelVisible());
        QVERIFY(button(page, "showNotesWindow")->isHidden());
    }

    void screenshots()
    {
        m_f->notes.setPlugin(NotesPlugin::cards, true);
        m_f->notes.setCardColumns(3);
        PluginsPage page(m_f->services);
        PagesFixture::shoot(page, QSize(900, 760), QStringLiteral("plugins"));
    }

private:
    // Searches all descendants by object name. Pass a card as within when both cards have a button
    // of that name, as with "use". A missing button aborts the whole run through qFatal, so
    // callers can use the result unchecked.
    static QAbstractButton* button(QWidget& page, const QByteArray& name, QWidget* within = nullptr)
    {
        auto* found = (within ? within : &page)->findChild<QAbstractButton*>(QString::fromUtf8(name));
        if (!found)
            qFatal("no button %s", name.constData());
        return found;
    }

    std::unique_ptr<PagesFixture> m_f;
};

QTEST_MAIN(TestPluginsPage)
#include "TestPluginsPage.moc"
