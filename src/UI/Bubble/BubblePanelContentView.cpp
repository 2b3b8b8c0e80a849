/*
 * Lays out the panel's inside: header, note cards or day view, composer and resize grip. The store
 * holds the notes and view settings, while this view owns one card widget per note it was given
 * and derives order, columns and heights from both. Changes end in `announceSize`, which reports
 * the wanted size to the window and then places the children. `preferredSize` measures with the
 * same arithmetic `layoutCards` places with, so the two must change together. Focus of the
 * composer and of card editors runs through one coordinator, which tells the owner when to borrow
 * or return the keyboard.
 */
#include "UI/Bubble/BubblePanelContentView.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "UI/Bubble/BubbleBoard.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubbleComposerView.h"
#include "UI/Bubble/BubbleHeaderView.h"
#include "UI/Bubble/BubbleResizeGrip.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Bubble/MasonryLayout.h"
#include "UI/Kit/PanelFocusCoordinator.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Space between cards and also the list's outer margin; the 16 px taken off or added to widths and
// heights elsewhere are two of these.
constexpr int gap = 8;

// Limits for the Notes tab: 200x1000 becomes 300x940.
QSize clampedNotesSize(QSize size)
{
    return QSize(std::clamp(size.width(), 300, 720), std::clamp(size.height(), 210, 940));
}

// The Day tab has its own, larger limits: 400x1200 becomes 520x1000.
QSize clampedDaySize(QSize size)
{
    return QSize(std::clamp(size.width(), 520, 900), std::clamp(size.height(), 560, 1000));
}

// Rounds a stored size to whole pixels. An empty result means the user never chose a size, and
// `preferredSize` then works one out.
std::optional<QSize> wholeSize(const std::optional<QSizeF>& size)
{
    if (!size)
        return std::nullopt;
    return size->toSize();
}

const QString composerSymbol = QStringLiteral("plus");
const QString composerPlaceholder = QStringLiteral("New note or drop an image…");
const QString composerLabel = QStringLiteral("New note text or image");

} // namespace

BubblePanelContentView::BubblePanelContentView(BubbleNotesStore& store, MainQueue& mainQueue, QWidget* parent,
    const DayViewFactory& dayViewFactory, Tab tab, const AppIconLookup& appIcon)
    : QWidget(parent)
    , m_store(store)
    , m_appIcon(appIcon)
    , m_focus(std::make_unique<PanelFocusCoordinator>(mainQueue))
{
    setObjectName(QStringLiteral("bubblePanelContent"));
    // A request for the Day tab falls back to Notes while the day plugin is unavailable or
    // switched off.
    m_tab = tab == Tab::day && dayAvailable() ? Tab::day : Tab::notes;
    m_userSizeNotes = wholeSize(store.panelSize());
    m_userSizeDay = wholeSize(store.panelSizeDay());
    // Gives the layouts run by `addCard` below a usable width before the final size is known.
    resize(360, 240);

    m_header = new BubbleHeaderView(this);
    // The callbacks hold this guarded pointer instead of `this`, so one that fires late, after the
    // view is gone, does nothing.
    QPointer<BubblePanelContentView> self(this);
    m_header->onClose = [self] {
        if (self && self->onCloseRequested)
            self->onCloseRequested();
    };
    m_header->onMinimize = [self] {
        if (self && self->onCollapsedChange)
            self->onCollapsedChange(true);
    };
    m_header->onOpenViewMenu = [self](QWidget* from) {
        if (self)
            self->presentViewMenu(from);
    };
    m_header->onSelectTab = [self](Tab tab) {
        if (self)
            self->setTab(tab);
    };
    m_header->setCurrentTab(m_tab);
    m_header->setShowsTabs(dayAvailable());

    m_composer = new BubbleComposerView(this);
    m_composer->onSubmit = [self](const QString& text, const QList<QByteArray>& images) {
        if (self)
            self->composerSubmitted(text, images);
    };
    m_composer->onPreferredHeightChange = [self] {
        if (self)
            self->announceSize();
    };
    m_composer->onFocusChange = [self](bool focused) {
        if (self)
            self->composerFocusChanged(focused);
    };
    m_composer->configure(composerSymbol, composerPlaceholder, composerLabel);

    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("bubbleList"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area leaves the rows widget's size alone; `layoutCards` sets it by hand.
    m_scrollView->setWidgetResizable(false);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_scrollView->setStyleSheet(QStringLiteral("background: transparent;"));
    m_scrollView->verticalScrollBar()->setStyleSheet(ThemeStyleSheets::scrollBars(BubbleTheme::faintText()));
    m_rowsView = new QWidget;
    m_rowsView->setObjectName(QStringLiteral("bubbleRows"));
    m_rowsView->setAutoFillBackground(false);
    m_scrollView->setWidget(m_rowsView);
    // The board works on the rows widget, so that has to exist first.
    m_board = std::make_unique<BubbleBoard>(*m_rowsView, store);

    // Without a factory an empty widget stands in, so the layout code needs no null checks for the
    // day view.
    m_dayView = dayViewFactory ? dayViewFactory(this) : new QWidget(this);
    m_dayView->setObjectName(QStringLiteral("bubbleDayView"));
    m_dayView->hide();

    m_grip = new BubbleResizeGrip(this);
    m_grip->onResize = [self](QPoint point) {
        if (self)
            self->resizeToGripLocation(point);
    };
    m_grip->onResizeEnded = [self] {
        if (self)
            self->persistUserSize();
    };

    // Cards get the same coordinator as the composer, so despite its name `onComposerFocusChange`
    // also reports editing inside a card.
    m_focus->onBorrow = [self] {
        if (self && self->onComposerFocusChange)
            self->onComposerFocusChange(true);
    };
    m_focus->onReturn = [self] {
        if (self && self->onComposerFocusChange)
            self->onComposerFocusChange(false);
    };

    const QList<BubbleNote>& notes = store.notes();
    // `addCard` puts each card at the front, so the notes are walked backwards: A, B, C are added
    // as C, B, A and end up in the store's order.
    for (auto note = notes.rbegin(); note != notes.rend(); ++note)
        addCard(*note, false);
    resize(preferredSize());
    layoutChildren();
}

BubblePanelContentView::~BubblePanelContentView()
{
    // The cards tell the coordinator when their editing ends; it must outlive them.
    for (BubbleCardView* card : std::as_const(m_cards))
        card->focusCoordinator = nullptr;
}

QLineEdit& BubblePanelContentView::composerField() const
{
    return m_composer->field();
}

// The Day tab needs the plugin to be both available and enabled. Besides the tab switch this also
// governs `onEmpty`: while the Day tab is on offer, a panel without notes stays open.
bool BubblePanelContentView::dayAvailable() const
{
    return NotesPlugins::isAvailable(NotesPlugin::day) && m_store.plugins().enabled.contains(NotesPlugin::day);
}

// Never less than 1, because the column width is found by dividing by this number.
int BubblePanelContentView::columnCount() const
{
    switch (m_store.noteLayout()) {
    case BubbleNoteLayout::rows:
        return 1;
    case BubbleNoteLayout::cards:
        return std::max(m_store.plugins().cardColumns, 1);
    case BubbleNoteLayout::kanban:
        return std::max(m_store.plugins().kanbanColumns, 1);
    }
    return 1;
}

int BubblePanelContentView::autoWidth() const
{
    if (m_tab == Tab::day)
        return 700;
    if (m_store.noteLayout() == BubbleNoteLayout::rows)
        return 360;
    const int columns = columnCount();
    // Columns of 196 px, gaps between them and the outer margins: two columns give 392 + 16 + 8 =
    // 416. One column's 212 is raised to 300, and four columns' 824 is cut to 720.
    return std::clamp(columns * 196 + 16 + (columns - 1) * gap, 300, 720);
}

// Cards to show, in display order: done ones are left out unless the store shows them. `m_cards`
// itself keeps its order.
QList<BubbleCardView*> BubblePanelContentView::visibleCards() const
{
    QList<BubbleCardView*> shown;
    for (BubbleCardView* card : m_cards) {
        if (m_store.showDone() || !card->isDone())
            shown.append(card);
    }
    if (m_store.pinTop())
        std::stable_partition(shown.begin(), shown.end(), [](BubbleCardView* card) { return card->isPinned(); });
    return shown;
}

// Zero on the Day tab, where the composer is hidden and the day view takes its space. Pending
// images call for the taller composer.
int BubblePanelContentView::composerHeightNow() const
{
    if (m_tab == Tab::day)
        return 0;
    return m_composer->pendingImages().isEmpty() ? composerHeight : composerHeightWithImages;
}

// Spreads the cards over columns and returns them with their heights. The plan is cached even
// though the method is const, so measuring in `stackedHeight` and placing in `layoutCards` can
// share it.
QList<QList<BubblePanelContentView::PlacedCard>> BubblePanelContentView::masonryBuckets(
    const QList<BubbleCardView*>& cards, int columns, int cardWidth) const
{
    QList<QUuid> order;
    QList<double> heights;
    bool editing = false;
    for (BubbleCardView* card : cards) {
        order.append(card->noteID());
        heights.append(card->heightForCardWidth(cardWidth));
        editing = editing || card->isEditing();
    }
    // While a card is being edited the old assignment stays, with fresh heights, so typing that
    // makes a card taller can't move it to another column. The plan stores indexes into `cards`,
    // so it is valid only for the same cards in the same order, and for the same number of
    // columns.
    const bool reuse
        = m_cardsPlan && m_cardsPlan->order == order && m_cardsPlan->assignment.size() == columns && editing;
    if (!reuse)
        m_cardsPlan = CardsPlan {order, MasonryLayout::masonryColumns(heights, columns, gap)};
    QList<QList<PlacedCard>> buckets;
    for (const QList<int>& column : std::as_const(m_cardsPlan->assignment)) {
        QList<PlacedCard> placed;
        for (int index : column)
            placed.append(PlacedCard {cards.at(index), int(heights.at(index))});
        buckets.append(placed);
    }
    return buckets;
}

// Height of the cards and the gaps between them, without outer margins in rows and cards layouts;
// `preferredSize` adds 16 for those. Two rows of 40 and 60 give 108, then 124, which is also where
// `layoutCards` ends: 8 + 40 + 8 + 60 + 8.
int BubblePanelContentView::stackedHeight(const QList<BubbleCardView*>& cards, int width) const
{
    const int columns = columnCount();
    if (m_store.noteLayout() == BubbleNoteLayout::kanban)
        return BubbleBoard::stackedHeight(cards, width, columns);
    const int listWidth = std::max(width - 16, 1);
    if (columns < 2) {
        int height = 0;
        for (BubbleCardView* card : cards)
            height += card->heightForCardWidth(listWidth);
        return height + std::max(int(cards.size()) - 1, 0) * gap;
    }
    // For the 416 px of two columns this gives (400 - 8) / 2 = 196, the width `autoWidth` started
    // from. The division drops any remainder.
    const int columnWidth = (listWidth - (columns - 1) * gap) / columns;
    int tallest = 0;
    for (const QList<PlacedCard>& column : masonryBuckets(cards, columns, columnWidth)) {
        int height = 0;
        for (const PlacedCard& placed : column)
            height += placed.height;
        tallest = std::max(tallest, height + std::max(int(column.size()) - 1, 0) * gap);
    }
    return tallest;
}

// A size the user chose wins over the content, but is still clamped. Otherwise the Notes tab grows
// with its cards until the list reaches `maxListHeight`, and scrolls beyond that.
QSize BubblePanelContentView::preferredSize() const
{
    if (m_tab == Tab::day)
        return clampedDaySize(m_userSizeDay.value_or(QSize(700, 900)));
    if (m_userSizeNotes)
        return clampedNotesSize(*m_userSizeNotes);
    const int width = autoWidth();
    const QList<BubbleCardView*> shown = visibleCards();
    const int list = shown.isEmpty() ? emptyListHeight : std::min(stackedHeight(shown, width) + 16, maxListHeight);
    return QSize(width, list + headerHeight + composerHeightNow());
}

void BubblePanelContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BubblePanelContentView::layoutChildren()
{
    const int w = width();
    const int h = height();
    m_header->setGeometry(0, 0, w, headerHeight);
    const int composer = composerHeightNow();
    m_composer->setVisible(m_tab == Tab::notes);
    m_composer->setGeometry(0, h - composer, w, composer);
    // A window too low for header and composer leaves a body of 0 rather than a negative height.
    const int body = std::max(0, h - headerHeight - composer);
    if (m_tab == Tab::day) {
        m_scrollView->hide();
        m_dayView->show();
        m_dayView->setGeometry(0, headerHeight, w, body);
    } else {
        m_dayView->hide();
        m_scrollView->show();
        m_scrollView->setGeometry(0, headerHeight, w, body);
        layoutCards();
    }
    // An 18 px square kept 3 px from the right and bottom edges. `resizeToGripLocation` adds the
    // same 3 px back.
    m_grip->setGeometry(w - 21, h - 21, 18, 18);
    m_grip->show();
    // The grip overlaps the composer or the day view, so it has to stay on top to get the mouse.
    m_grip->raise();
    // The line above the composer is painted by this view and has to follow the composer's height
    // and the tab.
    update();
}

void BubblePanelContentView::layoutCards()
{
    const QList<BubbleCardView*> shown = visibleCards();
    // Runs over all cards, not just the shown ones, so cards filtered out since the last layout
    // disappear.
    for (BubbleCardView* card : std::as_const(m_cards))
        card->setVisible(shown.contains(card));
    const int w = width();
    const int listWidth = std::max(w - 16, 1);
    const int columns = columnCount();
    int contentHeight = gap;
    switch (m_store.noteLayout()) {
    case BubbleNoteLayout::kanban:
        contentHeight = m_board->layout(shown, w);
        break;
    case BubbleNoteLayout::rows: {
        m_board->syncColumnHeaders(0);
        int y = gap;
        for (BubbleCardView* card : shown) {
            const int height = card->heightForCardWidth(listWidth);
            // The left margin is one gap, and `listWidth` leaves the same on the right. After the
            // last card `y` already includes the bottom margin.
            card->setGeometry(gap, y, listWidth, height);
            y += height + gap;
        }
        contentHeight = y;
        break;
    }
    case BubbleNoteLayout::cards: {
        m_board->syncColumnHeaders(0);
        const int columnWidth = columns < 2 ? listWidth : (listWidth - (columns - 1) * gap) / columns;
        const QList<QList<PlacedCard>> buckets = masonryBuckets(shown, std::max(columns, 1), columnWidth);
        for (int column = 0; column < buckets.size(); ++column) {
            int y = gap;
            for (const PlacedCard& placed : buckets.at(column)) {
                // With 196 px columns the second one starts at 204 + 8 = 212 and ends at 408, one
                // gap short of a 416 px panel.
                placed.card->setGeometry((columnWidth + gap) * column + gap, y, columnWidth, placed.height);
                y += placed.height + gap;
            }
            contentHeight = std::max(contentHeight, y);
        }
        break;
    }
    }
    // At least as tall as the viewport, so the rows widget fills the list even with few or no
    // cards.
    m_rowsView->resize(w, std::max(contentHeight, m_scrollView->viewport()->height()));
}

void BubblePanelContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the border's stroke, centred on the path, stays within the
    // widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 16, 16);
    painter.fillPath(shape, BubbleTheme::panelBackground());
    // A faint diagonal tint over the background, from the top left corner to nothing at the bottom
    // right.
    QLinearGradient wash(bounds.topLeft(), bounds.bottomRight());
    QColor accent = BubbleTheme::accent();
    accent.setAlphaF(0.085f);
    QColor deep = BubbleTheme::accentDeep();
    deep.setAlphaF(0.03f);
    wash.setColorAt(0, accent);
    wash.setColorAt(0.42, deep);
    wash.setColorAt(1, Qt::transparent);
    painter.fillPath(shape, wash);
    painter.setPen(QPen(BubbleTheme::panelBorder(), 0.65));
    painter.drawPath(shape);
    if (m_tab == Tab::notes) {
        // Uses the same height as `layoutChildren`, so the line lies on the composer's top edge.
        const int composerTop = height() - composerHeightNow();
        painter.setPen(QPen(BubbleTheme::rowBorder(), 1));
        painter.drawLine(QPointF(12, composerTop + 0.5), QPointF(width() - 12, composerTop + 0.5));
    }
}

void BubblePanelContentView::composerFocusChanged(bool focused)
{
    // `remove` reads this flag to hold back `onEmpty` while the composer is in use; the check
    // below makes up for it when the focus goes.
    m_isComposing = focused;
    if (focused) {
        m_focus->editorDidBegin();
        return;
    }
    m_focus->editorDidEnd();
    // The last card went while the composer was in use: the shelf goes now.
    if (m_cards.isEmpty() && !dayAvailable() && onEmpty)
        onEmpty();
}

void BubblePanelContentView::composerSubmitted(const QString& text, const QList<QByteArray>& images)
{
    if (m_tab != Tab::notes)
        return;
    // One submission makes one callback: with images the text goes along with them, and
    // `onNoteComposed` is not called.
    if (!images.isEmpty()) {
        if (onImagesComposed)
            onImagesComposed(images, text);
    } else if (onNoteComposed) {
        onNoteComposed(text);
    }
    // The draft is cleared even when no callback is set, and the field takes the focus again for
    // the next note.
    m_composer->field().clear();
    m_composer->setPendingImages({});
    m_composer->focusField();
}

// Throws the draft away, text and pending images alike, without submitting it.
void BubblePanelContentView::resetComposer()
{
    m_composer->resignField();
    m_composer->field().clear();
    m_composer->setPendingImages({});
}

// Creates the card for a note, wires it up and puts it first. With `notifyResize` false the
// children are laid out but the owner hears nothing, as the constructor needs while it loads the
// stored notes.
void BubblePanelContentView::addCard(const BubbleNote& note, bool notifyResize)
{
    // Stays a null icon when the note names no application or no lookup was given.
    const QIcon icon = note.appBundleID && m_appIcon ? m_appIcon(*note.appBundleID) : QIcon();
    auto* card = new BubbleCardView(note, m_store, m_rowsView, icon);
    card->focusCoordinator = m_focus.get();
    QPointer<BubblePanelContentView> self(this);
    card->onConsumed = [self, card] {
        if (self)
            self->remove(card, true);
    };
    card->onStateChanged = [self] {
        if (self)
            self->announceSize();
    };
    card->onDragEnded = [self](BubbleCardView& dragged, QPoint point, bool accepted) {
        if (self && self->onCardDragEnded)
            self->onCardDragEnded(dragged, point, accepted);
    };
    card->onBoardDragBegan = [self](BubbleCardView& dragged, QPoint point) {
        if (self)
            self->beginBoardDrag(dragged, point);
    };
    card->onBoardDragMoved = [self](BubbleCardView& dragged, QPoint point) {
        if (self)
            self->updateBoardDrag(dragged, point);
    };
    card->onBoardDragEnded = [self](BubbleCardView& dragged, QPoint) {
        if (self)
            self->endBoardDrag(dragged);
    };
    m_cards.prepend(card);
    // Board controls belong to the kanban layout; in the others the card gets no column count.
    if (m_store.noteLayout() == BubbleNoteLayout::kanban)
        card->setBoardControls(columnCount());
    else
        card->setBoardControls(std::nullopt);
    card->show();
    updateCounts();
    if (notifyResize)
        announceSize();
    else
        layoutChildren();
}

// Takes a card out of the view, and its note out of the store when `persist` is true. A second
// call for the same card does nothing, as the card has already left `m_cards`.
void BubblePanelContentView::remove(BubbleCardView* card, bool persist)
{
    if (!m_cards.contains(card))
        return;
    // The board refers to the dragged card, so the drag has to end before the card goes.
    if (m_board->drag() && m_board->drag()->card == card)
        m_board->finishDrag();
    card->endEditing(false);
    // Copied first, as the store is told after the card has been given up.
    const QUuid id = card->noteID();
    m_cards.removeOne(card);
    card->hide();
    card->focusCoordinator = nullptr;
    // Deferred because this may run inside the card's own `onConsumed` callback, where deleting it
    // at once would pull the object from under its caller.
    card->deleteLater();
    updateCounts();
    if (persist)
        m_store.remove(id);
    // The last note's removal closes the shelf through `onEmpty`, unless the composer is in use or
    // the Day tab is on offer. The size is then not announced.
    if (m_cards.isEmpty() && !m_isComposing && !dayAvailable() && onEmpty) {
        onEmpty();
        return;
    }
    announceSize();
}

void BubblePanelContentView::updateCounts()
{
    m_header->setNoteCount(int(m_cards.size()));
}

// Asking for the tab already shown, or for Day while it is unavailable, changes nothing and keeps
// the draft. A real change discards the composer's draft and ends editing in the cards.
void BubblePanelContentView::setTab(Tab tab)
{
    if (tab == m_tab || (tab == Tab::day && !dayAvailable()))
        return;
    // Set before the rest, since the preferred size and the composer's height depend on the tab.
    m_tab = tab;
    m_header->setCurrentTab(tab);
    resetComposer();
    for (BubbleCardView* card : std::as_const(m_cards))
        card->endEditing(true);
    m_composer->configure(composerSymbol, composerPlaceholder, composerLabel);
    if (tab == Tab::day && onDayTabShown)
        onDayTabShown();
    announceSize();
}

// Brings the view back in line with the store after its layout or plugins changed: tabs, panel
// width, cards and their board controls. A running board drag is ended first, because the columns
// may be about to change.
void BubblePanelContentView::applyLayoutChange()
{
    m_board->finishDrag();
    m_header->setShowsTabs(dayAvailable());
    // The Day tab may have been switched off while it was showing; Notes is then the tab to return
    // to.
    if (m_tab == Tab::day && !dayAvailable()) {
        m_tab = Tab::notes;
        m_header->setCurrentTab(m_tab);
        m_composer->configure(composerSymbol, composerPlaceholder, composerLabel);
    }
    const bool kanban = m_store.noteLayout() == BubbleNoteLayout::kanban;
    // A board never opens narrower than its columns need.
    if (m_tab == Tab::notes && kanban && m_userSizeNotes && m_userSizeNotes->width() < autoWidth()) {
        // Three kanban columns need 588 + 16 + 16 = 620 px, so a chosen 360x500 becomes 620x500
        // and is stored. A wider panel keeps its width.
        const QSize widened(std::min(720, std::max(300, autoWidth())), std::clamp(m_userSizeNotes->height(), 210, 940));
        m_userSizeNotes = widened;
        m_store.setPanelSize(QSizeF(widened));
    }
    for (BubbleCardView* card : std::as_const(m_cards)) {
        card->syncFromStore();
        card->setBoardControls(kanban ? std::optional<int>(columnCount()) : std::nullopt);
    }
    announceSize();
}

// The callback comes first because it may resize this view. The layout still runs afterwards: with
// an unchanged size there is no resize event, yet the cards may have changed.
void BubblePanelContentView::announceSize()
{
    if (onPreferredSizeChange)
        onPreferredSizeChange(preferredSize());
    layoutChildren();
}

void BubblePanelContentView::resizeToGripLocation(QPoint point)
{
    // The grip's corner lies 3 px inside the view's, so a corner at 497, 397 means a size of
    // 500x400.
    const QSize chosen(point.x() + 3, point.y() + 3);
    QSize size;
    if (m_tab == Tab::day) {
        size = clampedDaySize(chosen);
        // Held in memory while the grip moves; `persistUserSize` writes it to the store once the
        // resizing ends. Notes and Day keep separate sizes.
        m_userSizeDay = size;
    } else {
        size = clampedNotesSize(chosen);
        m_userSizeNotes = size;
    }
    if (onPreferredSizeChange)
        onPreferredSizeChange(size);
    layoutChildren();
}

// Saves the size of the current tab, and nothing when the user has not chosen one.
void BubblePanelContentView::persistUserSize()
{
    if (m_tab == Tab::day) {
        if (m_userSizeDay)
            m_store.setDayPanelSize(QSizeF(*m_userSizeDay));
    } else if (m_userSizeNotes) {
        m_store.setPanelSize(QSizeF(*m_userSizeNotes));
    }
}

void BubblePanelContentView::scrollToTop()
{
    m_scrollView->verticalScrollBar()->setValue(0);
}

// The menu has no parent, so the caller owns it. Check marks are taken from the store now, which
// is why a fresh menu is built for every opening.
QMenu* BubblePanelContentView::makeViewMenu()
{
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("bubbleViewMenu"));
    menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::shelfMenuColors()));
    QAction* title = menu->addAction(QStringLiteral("View"));
    title->setEnabled(false);
    QPointer<BubblePanelContentView> self(this);
    // The actions capture a plain `this`; the guarded pointer, with this view as the connection's
    // context, keeps them from running after the view is gone.
    const auto addChoice = [&](const QString& text, bool checked, std::function<void()> action) {
        QAction* item = menu->addAction(text);
        item->setCheckable(true);
        item->setChecked(checked);
        connect(item, &QAction::triggered, this, [self, action] {
            if (self)
                action();
        });
    };
    const BubbleNoteLayout layout = m_store.noteLayout();
    // Rows is offered without asking the store, so there is always a layout to choose.
    addChoice(QStringLiteral("Rows"), layout == BubbleNoteLayout::rows,
        [this] { m_store.setNoteLayout(BubbleNoteLayout::rows); });
    if (m_store.isLayoutAvailable(BubbleNoteLayout::cards)) {
        addChoice(QStringLiteral("Cards"), layout == BubbleNoteLayout::cards,
            [this] { m_store.setNoteLayout(BubbleNoteLayout::cards); });
    }
    if (m_store.isLayoutAvailable(BubbleNoteLayout::kanban)) {
        addChoice(QStringLiteral("Kanban board"), layout == BubbleNoteLayout::kanban,
            [this] { m_store.setNoteLayout(BubbleNoteLayout::kanban); });
    }
    menu->addSeparator();
    addChoice(QStringLiteral("Pin favorites to top"), m_store.pinTop(), [this] { togglePinTop(); });
    addChoice(QStringLiteral("Show completed"), m_store.showDone(), [this] { toggleShowDone(); });
    return menu;
}

void BubblePanelContentView::presentViewMenu(QWidget* from)
{
    QMenu* menu = makeViewMenu();
    // `popup` returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Opens 4 px below the widget that asked, or at the view's top left corner when there is none.
    const QPoint below = from ? from->mapToGlobal(QPoint(0, from->height() + 4)) : mapToGlobal(QPoint(0, 0));
    menu->popup(below);
}

// The order of the cards may change, so the layout has to run again.
void BubblePanelContentView::togglePinTop()
{
    m_store.togglePinTop();
    announceSize();
}

// Showing or hiding done cards changes the list's height, so the wanted size is announced anew.
void BubblePanelContentView::toggleShowDone()
{
    m_store.toggleShowDone();
    announceSize();
}

void BubblePanelContentView::beginBoardDrag(BubbleCardView& card, QPoint point)
{
    // Drags between columns start in the kanban layout alone; in the others the request is
    // ignored.
    if (m_store.noteLayout() != BubbleNoteLayout::kanban)
        return;
    m_board->beginDrag(card, point);
}

void BubblePanelContentView::updateBoardDrag(BubbleCardView& card, QPoint point)
{
    m_board->updateDrag(card, point);
}

void BubblePanelContentView::endBoardDrag(BubbleCardView& card)
{
    // The panel is measured and laid out again only when the board returns true for the drop.
    if (m_board->endDrag(card))
        announceSize();
}
