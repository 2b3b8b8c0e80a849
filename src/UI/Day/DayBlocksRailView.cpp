/*
 * Lays out a day's blocks as a scrolling list with a header above and an add field below.
 * configure rebuilds everything from a snapshot: it matches the number of rows to the blocks,
 * fills them, finds where the now line belongs and ends in layoutRows. tick is the light path,
 * which changes texts but neither positions nor the line's index. Actions from rows, the empty
 * view and the footer all leave through send.
 */
#include "UI/Day/DayBlocksRailView.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayBlockRow.h"
#include "UI/Day/DayDivider.h"
#include "UI/Day/DayNowLineView.h"
#include "UI/Day/DayRailEmptyView.h"
#include "UI/Day/DayScrollArea.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QScrollBar>

// Members initialise in the header's order, so m_listView must stay declared before the scroll
// area, empty view and now line that receive it.
DayBlocksRailView::DayBlocksRailView(QWidget* parent)
    : QWidget(parent)
    , m_headerLabel(DayText::label(
          this, DayText::capsFont(10), BubbleTheme::tertiaryText(), Qt::AlignLeft, QStringLiteral("railHeader")))
    , m_countLabel(DayText::label(
          this, ThemeFonts::mono(11), BubbleTheme::tertiaryText(), Qt::AlignRight, QStringLiteral("railCount")))
    , m_listView(new QWidget)
    , m_scrollView(new DayScrollArea(m_listView, this))
    , m_emptyView(new DayRailEmptyView(m_listView))
    , m_footerDivider(new DayDivider(false, this))
    , m_addGlyph(DayText::label(this, ThemeFonts::mono(12), BubbleTheme::faintText()))
    , m_addField(new DayTextField(QStringLiteral("21:00 Brush · 15m"), 12.5, false, Qt::AlignLeft, false, this))
    , m_planButton(new DayButton(QStringLiteral("Plan"), DayButton::Style::secondary, QString(), {}, this))
    , m_nowLine(new DayNowLineView(m_listView))
{
    DayText::caps(*m_headerLabel, QStringLiteral("Blocks"), 10, BubbleTheme::tertiaryText());
    m_addGlyph->setText(QStringLiteral("+"));
    m_emptyView->setObjectName(QStringLiteral("railEmpty"));
    m_emptyView->onAction = [this](const DayAction& action) { send(action); };
    m_nowLine->setObjectName(QStringLiteral("nowLine"));
    m_nowLine->hide();
    m_addField->setObjectName(QStringLiteral("quickAdd"));
    m_addField->onCommit = [this](const QString& text) {
        // The trimmed copy is taken before the field is cleared, so clearing cannot change what is
        // sent. Input of blanks alone is ignored and left in the field.
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return;
        m_addField->clear();
        send(DayAction::quickAddBlock(trimmed));
    };
    m_planButton->setObjectName(QStringLiteral("railPlan"));
    // resizeEvent reads the button's intrinsicWidth and verticalHeight, so these are set before
    // any layout.
    m_planButton->textSize = 10.5;
    m_planButton->horizontalPadding = 16;
    m_planButton->verticalHeight = 22;
    m_planButton->onClick = [this] { send(DayAction::plain(DayAction::Kind::openPlanner)); };
}

void DayBlocksRailView::send(const DayAction& action) const
{
    if (onAction)
        onAction(action);
}

void DayBlocksRailView::setFocusCoordinator(PanelFocusCoordinator* coordinator)
{
    m_addField->focusCoordinator = coordinator;
}

// The empty view's visibility, the rows and the now line index must all be settled before
// layoutRows, which reads each of them.
void DayBlocksRailView::configure(const DaySnapshot& snapshot, const QString& dayLabel, bool canCopyToday)
{
    DayText::caps(*m_headerLabel, dayLabel + QStringLiteral("'s blocks"), 10, BubbleTheme::tertiaryText());
    const qsizetype count = snapshot.blocks().size();
    if (snapshot.isToday())
        m_countLabel->setText(QStringLiteral("%1/%2 done").arg(snapshot.doneCount()).arg(count));
    else
        m_countLabel->setText(QStringLiteral("%1 planned").arg(count));
    m_emptyView->setVisible(count == 0);
    m_emptyView->configure(dayLabel, canCopyToday, snapshot.isPast());
    // Must run before the loop, which indexes m_rows up to count.
    syncRows(count);
    for (qsizetype index = 0; index < count; ++index) {
        const TimeBlock& block = snapshot.blocks()[index];
        m_rows[index]->configure(block, snapshot.state(block), snapshot);
    }
    if (!snapshot.isToday() || !snapshot.nowSeconds()) {
        m_nowLineIndex.reset();
        m_nowLine->hide();
    } else {
        const qint64 now = *snapshot.nowSeconds();
        // Finds the first block that starts after now; count means the line goes below the last
        // row. With logical starts of 540 and 600 minutes and now at 34200 seconds, 32400 is not
        // later but 36000 is, giving index 1. A block starting exactly now stays above the line.
        // The early break relies on blocks being in start order.
        int index = int(count);
        for (qsizetype candidate = 0; candidate < count; ++candidate) {
            const TimeBlock& block = snapshot.blocks()[candidate];
            // Widened before the multiplication so that minutes times 60 is computed in 64 bits.
            if (qint64(DaySnapshot::logicalMinute(block.start, snapshot.dayStartHour())) * 60 > now) {
                index = int(candidate);
                break;
            }
        }
        m_nowLineIndex = index;
        m_nowLine->setTime(DayFormat::time(now / 60));
        // A day without blocks shows only its empty view; the line has no row to stand by.
        m_nowLine->setVisible(count > 0);
    }
    m_addField->setEnabled(true);
    layoutRows();
}

void DayBlocksRailView::tick(const DaySnapshot& snapshot)
{
    // Integer division drops the seconds: 34259 still gives minute 570. Only the text changes
    // here; the line moves past a block at the next configure.
    if (const std::optional<qint64> now = snapshot.nowSeconds())
        m_nowLine->setTime(DayFormat::time(*now / 60));
    for (DayBlockRow* row : m_rows) {
        if (!row->showsRunningCard() || !row->blockID())
            continue;
        // A row whose block is no longer among the active ones keeps its last countdown until
        // configure gives it a new state.
        const bool running = std::any_of(snapshot.actives().begin(), snapshot.actives().end(),
            [&](const TimeBlock& block) { return block.id == *row->blockID(); });
        if (running)
            row->tick(snapshot);
    }
}

// Adds or removes rows at the end and keeps the rest, so a row belongs to a position and not to a
// block. Removed rows are deleted at once, so pointers taken from rows() must not be kept across a
// configure.
void DayBlocksRailView::syncRows(qsizetype count)
{
    while (m_rows.size() > count)
        delete m_rows.takeLast();
    while (m_rows.size() < count) {
        auto* row = new DayBlockRow(m_listView);
        row->setObjectName(QStringLiteral("blockRow"));
        row->onAction = [this](const DayAction& action) { send(action); };
        // A child added to a parent that is already visible stays hidden until it is shown.
        row->show();
        m_rows.append(row);
    }
}

void DayBlocksRailView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    // The footer takes the bottom 42 pixels and the header the top 30: a height of 400 leaves the
    // list 328.
    const int footer = height() - 42;
    m_headerLabel->setGeometry(16, 12, std::max(w - 28 - 90, 0), 13);
    m_countLabel->setGeometry(w - 14 - 90, 11, 88, 14);
    m_scrollView->setGeometry(0, 30, w, std::max(footer - 30, 0));
    m_footerDivider->setGeometry(0, footer, w, 1);
    const int planWidth = m_planButton->intrinsicWidth();
    m_planButton->setGeometry(w - 14 - planWidth, footer + 10, planWidth, int(m_planButton->verticalHeight));
    m_addGlyph->setGeometry(14, footer + 13, 12, 16);
    // The plan button must be placed first because its x is read here. With x at 200 the field is
    // 162 wide from 30, ending 8 pixels before the button.
    m_addField->setGeometry(30, footer + 12, std::max(m_planButton->x() - 8 - 14 - 16, 0), 18);
    // Comes after the scroll area's geometry is set, since the list is sized from the viewport.
    layoutRows();
}

void DayBlocksRailView::layoutRows()
{
    const int w = m_scrollView->viewport()->width();
    const int visible = m_scrollView->viewport()->height();
    // isHidden reports the view's own setting, whereas isVisible would be false as long as the
    // rail itself is not on screen.
    if (!m_emptyView->isHidden()) {
        const int e = m_emptyView->preferredHeight(w);
        m_emptyView->setGeometry(0, 34, w, e);
        // The 44 is the 34 above the empty view plus 10 below. Returning here leaves a pending
        // scroll in place for a later layout.
        m_listView->resize(w, std::max(e + 44, visible));
        return;
    }
    // With two resting rows and the line at index 1, the first row sits at 6, the line at 34, the
    // second row at 56, and the content is 94 high unless the viewport is taller.
    int y = 6;
    for (qsizetype index = 0; index < m_rows.size(); ++index) {
        // An empty optional equals no index, so without a now line no space is set aside.
        if (m_nowLineIndex == index) {
            m_nowLine->setGeometry(0, y, w, 22);
            y += 22;
        }
        const int h = m_rows[index]->showsRunningCard() ? DayBlockRow::runningHeight : DayBlockRow::restingHeight;
        m_rows[index]->setGeometry(14, y, std::max(w - 28, 0), h);
        y += h;
    }
    if (m_nowLineIndex && *m_nowLineIndex >= m_rows.size()) {
        m_nowLine->setGeometry(0, y, w, 22);
        y += 22;
    }
    m_listView->resize(w, std::max(y + 10, visible));
    if (!pendingScrollTo)
        return;
    // If no row has the wanted id, the request stays pending and is tried again at the next
    // layout.
    for (DayBlockRow* row : m_rows) {
        if (row->blockID() != pendingScrollTo)
            continue;
        pendingScrollTo.reset();
        // Leaves 24 pixels above the row where the list allows it. A list of 600 in a viewport of
        // 300 with the row at 400 gives min(300, 376), so 300. The list is resized first because
        // the scroll bar limits values to its range.
        const int target = std::max(std::min(m_listView->height() - visible, row->y() - 24), 0);
        m_scrollView->verticalScrollBar()->setValue(target);
        return;
    }
}
