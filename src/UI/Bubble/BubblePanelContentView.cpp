#include "UI/Bubble/BubblePanelContentView.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubbleHeaderView.h"
#include "UI/Bubble/BubbleResizeGrip.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Bubble/MasonryLayout.h"
#include "UI/Bubble/PanelFocusCoordinator.h"

#include <QEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int gap = 8;
constexpr int maxListHeight = 372;
constexpr int emptyListHeight = 46;

QSize clampedUserSize(QSize size)
{
    return QSize(std::clamp(size.width(), 300, 720), std::clamp(size.height(), 210, 940));
}

} // namespace

BubblePanelContentView::BubblePanelContentView(BubbleNotesStore& store, MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_focus(std::make_unique<PanelFocusCoordinator>(mainQueue))
{
    setObjectName(QStringLiteral("bubblePanelContent"));
    resize(360, 240);
    if (const auto size = store.panelSize())
        m_userSize = size->toSize();

    m_header = new BubbleHeaderView(this);
    m_header->onClose = [this] {
        if (onCloseRequested)
            onCloseRequested();
    };
    m_header->onMinimize = [this] {
        if (onCollapsedChange)
            onCollapsedChange(true);
    };

    m_composer = new QLineEdit(this);
    m_composer->setObjectName(QStringLiteral("bubbleComposer"));
    m_composer->setPlaceholderText(QStringLiteral("New note or drop an image…"));
    m_composer->setAccessibleName(QStringLiteral("New note text or image"));
    m_composer->setFrame(false);
    m_composer->setTextMargins(34, 0, 12, 0);
    QPalette palette = m_composer->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, BubbleTheme::primaryText());
    palette.setColor(QPalette::PlaceholderText, BubbleTheme::tertiaryText());
    m_composer->setPalette(palette);
    QFont composerFont = m_composer->font();
    composerFont.setPixelSize(13);
    m_composer->setFont(composerFont);
    m_composer->installEventFilter(this);
    connect(m_composer, &QLineEdit::returnPressed, this, &BubblePanelContentView::submitComposer);

    m_scrollView = new QScrollArea(this);
    m_scrollView->setObjectName(QStringLiteral("bubbleList"));
    m_scrollView->setFrameShape(QFrame::NoFrame);
    m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollView->setWidgetResizable(false);
    m_scrollView->viewport()->setAutoFillBackground(false);
    m_scrollView->setStyleSheet(QStringLiteral("background: transparent;"));
    m_rowsView = new QWidget;
    m_rowsView->setAutoFillBackground(false);
    m_scrollView->setWidget(m_rowsView);

    m_grip = new BubbleResizeGrip(this);
    m_grip->onResize = [this](QPoint point) { resizeToGripLocation(point); };
    m_grip->onResizeEnded = [this] {
        if (m_userSize)
            m_store.setPanelSize(QSizeF(*m_userSize));
    };

    m_focus->onBorrow = [this] {
        if (onComposerFocusChange)
            onComposerFocusChange(true);
    };
    m_focus->onReturn = [this] {
        if (onComposerFocusChange)
            onComposerFocusChange(false);
    };

    const QList<BubbleNote>& notes = store.notes();
    for (auto note = notes.rbegin(); note != notes.rend(); ++note)
        addCard(*note, false);
    resize(preferredSize());
    layoutChildren();
}

BubblePanelContentView::~BubblePanelContentView() = default;

int BubblePanelContentView::columnCount() const
{
    if (m_store.noteLayout() == BubbleNoteLayout::cards)
        return std::max(m_store.plugins().cardColumns, 1);
    return 1;
}

int BubblePanelContentView::autoWidth() const
{
    if (m_store.noteLayout() == BubbleNoteLayout::rows)
        return 360;
    const int columns = columnCount();
    return std::clamp(columns * 196 + 16 + (columns - 1) * gap, 300, 720);
}

QList<BubbleCardView*> BubblePanelContentView::visibleCards() const
{
    QList<BubbleCardView*> shown;
    for (BubbleCardView* card : m_cards) {
        if (m_store.showDone() || !card->isDone())
            shown.append(card);
    }
    if (m_store.pinTop()) {
        std::stable_partition(shown.begin(), shown.end(), [](BubbleCardView* card) { return card->isPinned(); });
    }
    return shown;
}

int BubblePanelContentView::stackedHeight(const QList<BubbleCardView*>& cards, int width) const
{
    const int listWidth = std::max(width - 16, 1);
    const int columns = columnCount();
    if (columns < 2) {
        int height = 0;
        for (BubbleCardView* card : cards)
            height += card->heightForCardWidth(listWidth);
        return height + std::max(int(cards.size()) - 1, 0) * gap;
    }
    const int columnWidth = (listWidth - (columns - 1) * gap) / columns;
    QList<double> heights;
    for (BubbleCardView* card : cards)
        heights.append(card->heightForCardWidth(columnWidth));
    int tallest = 0;
    for (const QList<int>& column : MasonryLayout::masonryColumns(heights, columns, gap)) {
        int height = 0;
        for (int index : column)
            height += int(heights.at(index));
        tallest = std::max(tallest, height + std::max(int(column.size()) - 1, 0) * gap);
    }
    return tallest;
}

QSize BubblePanelContentView::preferredSize() const
{
    if (m_userSize)
        return clampedUserSize(*m_userSize);
    const int width = autoWidth();
    const QList<BubbleCardView*> shown = visibleCards();
    const int list = shown.isEmpty() ? emptyListHeight : std::min(stackedHeight(shown, width) + 16, maxListHeight);
    return QSize(width, list + headerHeight + composerHeight);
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
    m_composer->setGeometry(0, h - composerHeight, w, composerHeight);
    m_scrollView->setGeometry(0, headerHeight, w, std::max(0, h - headerHeight - composerHeight));
    m_grip->setGeometry(w - 21, h - 21, 18, 18);
    m_grip->raise();
    layoutCards();
}

void BubblePanelContentView::layoutCards()
{
    const QList<BubbleCardView*> shown = visibleCards();
    for (BubbleCardView* card : m_cards)
        card->setVisible(shown.contains(card));
    const int w = width();
    const int listWidth = std::max(w - 16, 1);
    const int columns = columnCount();
    int contentHeight = gap;
    if (columns < 2) {
        int y = gap;
        for (BubbleCardView* card : shown) {
            const int height = card->heightForCardWidth(listWidth);
            card->setGeometry(gap, y, listWidth, height);
            y += height + gap;
        }
        contentHeight = y;
    } else {
        const int columnWidth = (listWidth - (columns - 1) * gap) / columns;
        QList<double> heights;
        for (BubbleCardView* card : shown)
            heights.append(card->heightForCardWidth(columnWidth));
        const QList<QList<int>> placed = MasonryLayout::masonryColumns(heights, columns, gap);
        for (int column = 0; column < placed.size(); ++column) {
            int y = gap;
            for (int index : placed.at(column)) {
                shown.at(index)->setGeometry(
                    (columnWidth + gap) * column + gap, y, columnWidth, int(heights.at(index)));
                y += int(heights.at(index)) + gap;
            }
            contentHeight = std::max(contentHeight, y);
        }
    }
    m_rowsView->resize(w, std::max(contentHeight, m_scrollView->viewport()->height()));
}

void BubblePanelContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, 16, 16);
    painter.fillPath(shape, BubbleTheme::panelBackground());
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
    // The composer's top rule and its plus symbol.
    const int composerTop = height() - composerHeight;
    painter.setPen(QPen(BubbleTheme::rowBorder(), 1));
    painter.drawLine(QPointF(12, composerTop + 0.5), QPointF(width() - 12, composerTop + 0.5));
    painter.setPen(QPen(BubbleTheme::secondaryText(), 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF plus(20, composerTop + composerHeight / 2.0);
    painter.drawLine(plus - QPointF(5, 0), plus + QPointF(5, 0));
    painter.drawLine(plus - QPointF(0, 5), plus + QPointF(0, 5));
}

bool BubblePanelContentView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_composer) {
        // The panel holds no keyboard until an editor asks for it, so a click on the composer
        // is what starts editing.
        if (event->type() == QEvent::MouseButtonPress && !m_isComposing) {
            m_isComposing = true;
            m_focus->editorDidBegin();
            m_composer->setFocus(Qt::MouseFocusReason);
        } else if (event->type() == QEvent::FocusIn && !m_isComposing) {
            m_isComposing = true;
            m_focus->editorDidBegin();
        } else if (event->type() == QEvent::FocusOut && m_isComposing) {
            m_isComposing = false;
            m_focus->editorDidEnd();
            // The last card went while the composer was in use: the shelf goes now.
            if (m_cards.isEmpty() && onEmpty)
                onEmpty();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BubblePanelContentView::submitComposer()
{
    const QString text = m_composer->text().trimmed();
    if (text.isEmpty())
        return;
    m_composer->clear();
    if (onNoteComposed)
        onNoteComposed(text);
}

void BubblePanelContentView::addCard(const BubbleNote& note, bool notifyResize)
{
    auto* card = new BubbleCardView(note, m_store, m_rowsView);
    card->onConsumed = [this, card] { remove(card, true); };
    card->onDragEnded = [this](BubbleCardView& dragged, QPoint point, bool accepted) {
        if (onCardDragEnded)
            onCardDragEnded(dragged, point, accepted);
    };
    m_cards.prepend(card);
    card->show();
    updateCounts();
    if (notifyResize)
        announceSize();
    else
        layoutChildren();
}

void BubblePanelContentView::remove(BubbleCardView* card, bool persist)
{
    if (!m_cards.contains(card))
        return;
    const QUuid id = card->noteID();
    m_cards.removeOne(card);
    card->hide();
    card->deleteLater();
    updateCounts();
    if (persist)
        m_store.remove(id);
    if (m_cards.isEmpty() && !m_isComposing && onEmpty) {
        onEmpty();
        return;
    }
    announceSize();
}

void BubblePanelContentView::updateCounts()
{
    m_header->setNoteCount(int(m_cards.size()));
}

void BubblePanelContentView::applyLayoutChange()
{
    for (BubbleCardView* card : std::as_const(m_cards))
        card->syncFromStore();
    announceSize();
}

void BubblePanelContentView::announceSize()
{
    if (onPreferredSizeChange)
        onPreferredSizeChange(preferredSize());
    layoutChildren();
}

void BubblePanelContentView::resizeToGripLocation(QPoint point)
{
    m_userSize = clampedUserSize(QSize(point.x() + 3, point.y() + 3));
    if (onPreferredSizeChange)
        onPreferredSizeChange(*m_userSize);
    layoutChildren();
}

void BubblePanelContentView::scrollToTop()
{
    m_scrollView->verticalScrollBar()->setValue(0);
}
