/*
 * Drives the notes panel's content view against a real notes store in a temporary folder, with a
 * hand-driven clock and main queue. Most tests seed the store, call open() to build the view, act
 * on it and then compare geometry, store state or callbacks. open() stands in for the window
 * around the view: it records each announced size in m_sizes and resizes the view to it, so later
 * geometry checks see the view at the size it asked for. Store settings that should shape the
 * first layout have to be made before open().
 */
#include "UI/Bubble/BubblePanelContentView.h"

#include "BubbleShots.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubbleComposerView.h"
#include "UI/Bubble/BubbleHeaderView.h"
#include "UI/Bubble/BubbleTabToggle.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Kit/PanelFocusCoordinator.h"

#include <QBuffer>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The PNG bytes and the decoded picture describe the same image. Each call creates a new id, so
// two results can be joined into a list of two distinct pending images.
QList<BubbleComposerView::PendingImage> onePending()
{
    QImage image(QSize(30, 20), QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {{QUuid::createUuid(), png, image}};
}

} // namespace

class TestBubblePanelContentView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new folder and store for each test, so notes and settings written by one cannot show up in
    // the next.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<BubbleNotesStore>(m_clock, m_folder->path());
    }

    // The view goes first because it was built on a reference to the store. The folder stays until
    // the next init() replaces it.
    void cleanup()
    {
        m_content.reset();
        m_store.reset();
    }

    void automaticSizes()
    {
        open();
        // The parts outside the list take 42 + 46 = 88, so the empty list accounts for the other
        // 46.
        QCOMPARE(m_content->preferredSize(), QSize(360, 134));
        m_content->addCard(*m_store->addNote(QStringLiteral("Short"), std::nullopt, std::nullopt), true);
        // 344 is the panel's 360 less a margin of 8 on each side.
        QCOMPARE(m_content->cards().first()->heightForCardWidth(344), 36);
        // One card gives 8 + 36 + 8 = 52 for the list, and with the fixed 88 that makes 140.
        QCOMPARE(m_content->preferredSize(), QSize(360, 8 + 36 + 8 + 42 + 46));
        // Pending images make the composer 70 taller.
        m_content->composerView().setPendingImages(onePending());
        QCOMPARE(m_content->preferredSize(), QSize(360, 140 + 70));
        // The new height must also be announced through the callback, not just be returned when
        // asked.
        QCOMPARE(m_sizes.last(), QSize(360, 210));
        // A long list stops at 372 and scrolls.
        m_content->composerView().setPendingImages({});
        // With the first card that makes 21; at 36 each they need 756 before any gaps, about twice
        // the cap of 372.
        for (int index = 0; index < 20; ++index)
            m_content->addCard(
                *m_store->addNote(QStringLiteral("note %1").arg(index), std::nullopt, std::nullopt), true);
        QCOMPARE(m_content->preferredSize(), QSize(360, 372 + 42 + 46));
        QVERIFY(m_content->rowsView().height() > m_content->scrollView().viewport()->height());
    }

    // Kate's entry names its icon "kate", not its desktop id: the cards ask the lookup the pages use.
    void cardsShowTheIconThePagesShow()
    {
        m_store->addNote(QStringLiteral("from Kate"), QStringLiteral("org.kde.kate"), QStringLiteral("Kate"));
        m_store->addNote(QStringLiteral("typed"), std::nullopt, std::nullopt);
        QStringList asked;
        QPixmap kate(16, 16);
        kate.fill(Qt::blue);
        // Built directly rather than through open(), which has no way to pass an icon lookup. The
        // empty factory means no day view is supplied.
        m_content = std::make_unique<BubblePanelContentView>(*m_store, m_mainQueue, nullptr,
            BubblePanelContentView::DayViewFactory {}, BubblePanelTab::notes, [&](const QString& desktopId) {
                asked.append(desktopId);
                return QIcon(kate);
            });
        // One question for two notes: the typed note has no source application, so the lookup is
        // not asked about it.
        QCOMPARE(asked, QStringList {QStringLiteral("org.kde.kate")});
        QCOMPARE(m_content->cards().size(), 2);
        for (BubbleCardView* card : m_content->cards())
            QCOMPARE(card->usesSymbolFallback(), !card->note().appBundleID.has_value());
    }

    // Plugin, layout and column count are set before open(), so the view is built with three
    // columns from the start.
    void cardsLayoutColumns()
    {
        m_store->setPlugin(NotesPlugin::cards, true);
        m_store->setNoteLayout(BubbleNoteLayout::cards);
        m_store->setCardColumns(3);
        for (int index = 0; index < 5; ++index)
            m_store->addNote(QStringLiteral("card %1").arg(index), std::nullopt, std::nullopt);
        open();
        QCOMPARE(m_content->autoWidth(), 620);
        QCOMPARE(m_content->width(), 620);
        const QList<BubbleCardView*>& cards = m_content->cards();
        // Three cards of 196, two gaps of 8 and two margins of 8 add up to 620.
        QCOMPARE(cards.first()->width(), 196);
        QList<int> columns;
        for (BubbleCardView* card : cards)
            columns.append(card->x());
        // Columns start 196 + 8 = 204 apart. The cards are equally tall, so the fourth and fifth
        // start again from the left.
        QCOMPARE(columns, QList<int>({8, 212, 416, 8, 212}));
        keepShot(*m_content, QStringLiteral("bubble-panel-cards"));
    }

    // Typing makes a card grow, and packing again at each key would make other cards jump between
    // columns. The columns are therefore held while a card is edited and worked out afresh when
    // Return ends the edit.
    void editingKeepsTheColumns()
    {
        m_store->setPlugin(NotesPlugin::cards, true);
        m_store->setNoteLayout(BubbleNoteLayout::cards);
        for (int index = 0; index < 3; ++index)
            m_store->addNote(QStringLiteral("card %1").arg(index), std::nullopt, std::nullopt);
        open();
        BubbleCardView* first = m_content->cards().first();
        BubbleCardView* third = m_content->cards().at(2);
        // Two columns here: with equal heights the third card lands under the first.
        QCOMPARE(third->x(), first->x());
        const int before = first->height();
        first->beginEditing();
        QTest::keyClicks(first->editor(), QStringLiteral(" grows over a good many lines of text as it goes on and on"));
        QVERIFY(first->height() > before);
        // Still in its column though it is now the taller one.
        QCOMPARE(third->x(), first->x());
        // It does move down, though, to stay 8 below the growing card.
        QCOMPARE(third->y(), first->y() + first->height() + 8);
        QTest::keyClick(first->editor(), Qt::Key_Return);
        // Now the first column is the taller one, so the third card moves over to the second
        // card's column.
        QVERIFY(third->x() != first->x());
    }

    // Both toggles start from the defaults, completed notes shown and pins not on top, so one call
    // each hides the done note and lifts the pinned ones.
    void listOptions()
    {
        const QUuid a = m_store->addNote(QStringLiteral("a"), std::nullopt, std::nullopt)->id;
        const QUuid b = m_store->addNote(QStringLiteral("b"), std::nullopt, std::nullopt)->id;
        const QUuid c = m_store->addNote(QStringLiteral("c"), std::nullopt, std::nullopt)->id;
        const QUuid d = m_store->addNote(QStringLiteral("d"), std::nullopt, std::nullopt)->id;
        m_store->setPinned(b, true);
        m_store->setPinned(a, true);
        m_store->setDone(c, true);
        open();
        const QSize before = m_content->preferredSize();
        int layoutSignals = 0;
        connect(m_store.get(), &BubbleNotesStore::layoutDidChange, this, [&] { ++layoutSignals; });
        m_content->toggleShowDone();
        m_content->togglePinTop();
        // The view applies its own toggles itself, without the store's layout signal; the list
        // checked below has to be right all the same.
        QCOMPARE(layoutSignals, 0);
        QList<QUuid> shown;
        for (BubbleCardView* card : m_content->visibleCards())
            shown.append(card->noteID());
        QCOMPARE(shown, QList<QUuid>({b, a, d}));
        // The done note's card stays in cards() and is merely hidden, while visibleCards() leaves
        // it out. Code that walks cards() must allow for that.
        QVERIFY(m_content->cards().at(1)->isHidden());
        QVERIFY(m_content->preferredSize().height() < before.height());
        QCOMPARE(m_sizes.last(), m_content->preferredSize());
    }

    // The actions are addressed by index, so the positions matter: the heading is 0, the layouts
    // follow, then a separator with empty text, then the two options.
    void viewMenu()
    {
        open();
        // The caller owns the menu that makeViewMenu() returns.
        std::unique_ptr<QMenu> menu(m_content->makeViewMenu());
        QCOMPARE(menuTexts(*menu),
            QStringList({QStringLiteral("View"), QStringLiteral("Rows"), QString(),
                QStringLiteral("Pin favorites to top"), QStringLiteral("Show completed")}));
        QVERIFY(!menu->actions().first()->isEnabled());
        QVERIFY(menu->actions().at(1)->isChecked());
        m_store->setPlugin(NotesPlugin::cards, true);
        // The menu is a snapshot of the settings, so it is made again after the plugin is switched
        // on. The new "Cards" entry at 2 pushes the separator to 3 and the pin option to 4.
        menu.reset(m_content->makeViewMenu());
        QCOMPARE(menuTexts(*menu).at(2), QStringLiteral("Cards"));
        menu->actions().at(2)->trigger();
        QCOMPARE(m_store->noteLayout(), BubbleNoteLayout::cards);
        menu->actions().at(4)->trigger();
        QVERIFY(m_store->pinTop());
    }

    void gripSizes()
    {
        open();
        m_content->resizeToGripLocation(QPoint(200, 100));
        // The grip position asks for less than the panel allows, so the size is held at the
        // minimum of 300 by 210.
        QCOMPARE(m_content->userSizeNotes(), QSize(300, 210));
        QCOMPARE(m_sizes.last(), QSize(300, 210));
        // Dragging changes the view at once but leaves the store alone; the size is saved by
        // persistUserSize(), which suits the end of a drag.
        QVERIFY(!m_store->panelSize());
        m_content->persistUserSize();
        QCOMPARE(m_store->panelSize(), QSizeF(300, 210));
        m_content->resizeToGripLocation(QPoint(900, 2000));
        // The same clamping at the other end: 720 by 940 is the most a drag can reach.
        QCOMPARE(m_content->preferredSize(), QSize(720, 940));
    }

    // Removing the last card would normally report the panel as empty. While the user is writing
    // in the composer it must not, or the panel could be closed under their typing; it shrinks to
    // its empty height of 134 instead.
    void lastCardGoesWhileComposing()
    {
        m_store->addNote(QStringLiteral("only"), std::nullopt, std::nullopt);
        open();
        int empties = 0;
        m_content->onEmpty = [&] { ++empties; };
        QTest::mouseClick(&m_content->composerField(), Qt::LeftButton);
        QVERIFY(m_content->isComposing());
        m_content->remove(m_content->cards().first(), true);
        QCOMPARE(empties, 0);
        QVERIFY(m_store->notes().isEmpty());
        QCOMPARE(m_sizes.last(), QSize(360, 134));
    }

    // Return has two routes. Text alone is trimmed and goes to onNoteComposed; with images
    // pending, the text goes along with them to onImagesComposed as their caption. After sending,
    // the composer clears what it sent.
    void composerSubmitMakesNotes()
    {
        open();
        QStringList texts;
        int imageBatches = 0;
        m_content->onNoteComposed = [&](const QString& text) { texts << text; };
        m_content->onImagesComposed = [&](const QList<QByteArray>& images, const QString& text) {
            ++imageBatches;
            QCOMPARE(images.size(), 1);
            QCOMPARE(text, QStringLiteral("caption"));
        };
        QLineEdit& field = m_content->composerField();
        field.setText(QStringLiteral(" typed "));
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(texts, QStringList({QStringLiteral("typed")}));
        QVERIFY(field.text().isEmpty());
        m_content->composerView().setPendingImages(onePending());
        field.setText(QStringLiteral("caption"));
        QTest::keyClick(&field, Qt::Key_Return);
        QCOMPARE(imageBatches, 1);
        QVERIFY(m_content->composerView().pendingImages().isEmpty());
    }

    void dayTabNeedsItsPlugin()
    {
        bool built = false;
        m_content = std::make_unique<BubblePanelContentView>(*m_store, m_mainQueue, nullptr, [&](QWidget* parent) {
            built = true;
            return new QWidget(parent);
        });
        // The factory runs during construction even though the plugin is off, so dayView() can be
        // used below.
        QVERIFY(built);
        int shown = 0;
        m_content->onDayTabShown = [&] { ++shown; };
        BubbleHeaderView& header = m_content->header();
        QVERIFY(!header.showsTabs());
        QCOMPARE(header.currentTab(), BubblePanelContentView::Tab::notes);
        // Two ways in, the method and the header's callback, and both must be refused. The checks
        // follow the second request, so they cover the pair.
        m_content->setTab(BubblePanelContentView::Tab::day);
        // Asked through the header's switch as well: the Day tab stays closed while its plugin is off.
        QVERIFY(header.onSelectTab);
        header.onSelectTab(BubblePanelContentView::Tab::day);
        QCOMPARE(m_content->tab(), BubblePanelContentView::Tab::notes);
        QCOMPARE(header.currentTab(), BubblePanelContentView::Tab::notes);
        QVERIFY(m_content->dayView().isHidden());
        // A refused switch must not fire the callback either.
        QCOMPARE(shown, 0);
        // This build does not offer the day plugin, so switching it on changes nothing.
        m_store->setPlugin(NotesPlugin::day, true);
        m_content->applyLayoutChange();
        QVERIFY(!header.showsTabs());
        QVERIFY(header.tabToggle().isHidden());
    }

    // Makes pictures to look at and compares nothing itself. The three notes cover a source
    // application, a completed note and text long enough to wrap; the second picture adds two
    // pending images to the composer.
    void renderedPanel()
    {
        m_store->addNote(QStringLiteral("Pick up the dry cleaning"), QStringLiteral("org.gnome.TextEditor"),
            QStringLiteral("Text Editor"));
        const QUuid done
            = m_store->addNote(QStringLiteral("Reply to Sam about Thursday"), std::nullopt, std::nullopt)->id;
        m_store->setDone(done, true);
        m_store->addNote(QStringLiteral("The quarterly numbers go to finance by the end of the month, with the notes "
                                        "from the review attached"),
            std::nullopt, std::nullopt);
        open();
        m_content->show();
        keepShot(*m_content, QStringLiteral("bubble-panel-rows"));
        m_content->composerView().setPendingImages(onePending() + onePending());
        keepShot(*m_content, QStringLiteral("bubble-panel-composer-images"));
    }

private:
    void open()
    {
        m_content = std::make_unique<BubblePanelContentView>(*m_store, m_mainQueue);
        // Sizes announced during construction are not recorded, since the callback is not set yet;
        // clearing also drops those of an earlier open().
        m_sizes.clear();
        m_content->onPreferredSizeChange = [this](QSize size) {
            m_sizes.append(size);
            m_content->resize(size);
        };
        // Needed once by hand, because the callback was attached after the view worked out its
        // first size.
        m_content->resize(m_content->preferredSize());
    }

    // Separators come back as empty strings, so they count as positions in the list.
    static QStringList menuTexts(QMenu& menu)
    {
        QStringList texts;
        for (QAction* action : menu.actions())
            texts << action->text();
        return texts;
    }

    // The clock and queue are declared first so that they outlive the store and view built on
    // them. They are not renewed between tests.
    ManualClock m_clock;
    ManualMainQueue m_mainQueue;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<BubbleNotesStore> m_store;
    std::unique_ptr<BubblePanelContentView> m_content;
    // Sizes announced since the last open(), newest last.
    QList<QSize> m_sizes;
};

QTEST_MAIN(TestBubblePanelContentView)
#include "TestBubblePanelContentView.moc"
