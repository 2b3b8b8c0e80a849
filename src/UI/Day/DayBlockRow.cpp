/*
 * Draws one time block as a row and turns mouse input on it into DayAction values. configure
 * stores the block, picks colours from its state, then runs tick and the layout; later ticks only
 * refresh the running card's two texts. Clicks pass through press, which decides by position, and
 * menu choices join them in send. The running flag set in configure steers tick and the layout, so
 * it has to be current before either runs.
 */
#include "UI/Day/DayBlockRow.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayActionBox.h"
#include "UI/Day/DayBlockDot.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayCard.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

DayBlockRow::DayBlockRow(QWidget* parent)
    : QWidget(parent)
    , m_timeLabel(
          DayText::label(this, ThemeFonts::mono(11), BubbleTheme::faintText(), Qt::AlignRight, QStringLiteral("time")))
    , m_dotView(new DayBlockDot(this))
    , m_titleLabel(DayText::label(this, ThemeFonts::sans(13, QFont::Medium), BubbleTheme::primaryText(), Qt::AlignLeft,
          QStringLiteral("title")))
    , m_durationLabel(DayText::label(
          this, ThemeFonts::mono(10), BubbleTheme::faintText(), Qt::AlignRight, QStringLiteral("duration")))
    , m_runningCard(new DayCard(BubbleTheme::accent(0.06), BubbleTheme::accent(0.3), 9, this))
    , m_runningLabel(DayText::label(m_runningCard, ThemeFonts::mono(10), BubbleTheme::secondaryText(), Qt::AlignLeft,
          QStringLiteral("runningLabel")))
    , m_runningCountdown(DayText::label(m_runningCard, ThemeFonts::mono(21, QFont::Medium), BubbleTheme::accentBright(),
          Qt::AlignRight, QStringLiteral("runningCountdown")))
{
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // follow a plain hover.
    setMouseTracking(true);
    // Presses over the card fall through to the row. The card starts at y 26, below the title
    // area, so a double-click on it edits the block.
    m_runningCard->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_runningCard->hide();
    DayText::wrap(*m_runningLabel, 2);
    // enterEvent and leaveEvent cast this effect without a check, so the title must keep a
    // QGraphicsOpacityEffect for the row's whole life.
    m_titleLabel->setGraphicsEffect(new QGraphicsOpacityEffect(m_titleLabel));
}

// Resets every part that depends on the block or its state, because the rail reuses rows by
// position and a row may have shown another block before.
void DayBlockRow::configure(const TimeBlock& block, DaySnapshot::BlockState state, const DaySnapshot& snapshot)
{
    m_block = block;
    m_blockID = block.id;
    m_timeLabel->setText(DayFormat::time(block.start));
    m_durationLabel->setText(DayFormat::duration(block.duration));
    // The end is start plus duration in minutes: 540 with 30 passes 570 to DayFormat::time.
    // Nothing is wrapped here, so 1430 with 30 passes 1460.
    setToolTip(DayFormat::time(block.start) + QStringLiteral(" – ") + DayFormat::time(block.start + block.duration)
        + (block.isFocus ? QStringLiteral(" · focus") : QString())
        + QStringLiteral("\nClick the name to tick it off · double-click the time to edit"));
    using State = DaySnapshot::BlockState;
    QColor title = BubbleTheme::secondaryText();
    QColor time = BubbleTheme::faintText();
    // An upcoming block keeps the two colours set above. Done and skipped share a title colour;
    // the strike-out below tells them apart.
    switch (state) {
    case State::done:
    case State::skipped:
        title = BubbleTheme::faintText();
        break;
    case State::running:
        title = BubbleTheme::primaryText();
        time = BubbleTheme::accent();
        break;
    case State::missed:
        title = BubbleTheme::tertiaryText();
        break;
    case State::upcoming:
        break;
    }
    // A fresh font each time also clears the strike-out left by an earlier done state.
    QFont font = ThemeFonts::sans(13, QFont::Medium);
    font.setStrikeOut(state == State::done);
    m_titleLabel->setFont(font);
    m_titleLabel->setText(block.title);
    DayText::setColor(*m_titleLabel, title);
    DayText::setColor(*m_timeLabel, time);
    m_dotView->setState(state);
    m_showsRunningCard = state == State::running;
    m_runningCard->setVisible(m_showsRunningCard);
    tick(snapshot);
    // The card can appear without a size change, so Qt may send no resize event. The handler
    // ignores its argument, which makes null fine here.
    resizeEvent(nullptr);
}

void DayBlockRow::tick(const DaySnapshot& snapshot)
{
    if (!m_showsRunningCard || !m_block)
        return;
    // With no progress for this block the previous texts stay as they are.
    const std::optional<DaySnapshot::Running> running = snapshot.progress(*m_block);
    if (!running)
        return;
    m_runningLabel->setText(QStringLiteral("running\n") + DayFormat::countdown(running->elapsed));
    m_runningCountdown->setText(DayFormat::countdown(running->remaining));
}

void DayBlockRow::resizeEvent(QResizeEvent*)
{
    const int w = width();
    m_timeLabel->setGeometry(0, 4, 58, 14);
    // Follows the row height with 8 to spare: 20 in a resting row of 28, 70 in a running row of
    // 78, and never under 9.
    m_dotView->setGeometry(66, 5, 9, std::max(height() - 8, 9));
    m_durationLabel->setGeometry(w - 34, 5, 34, 13);
    // Leaves 8 pixels before the duration. At width 300 the title is 176 wide and ends at 258,
    // while the duration starts at 266.
    m_titleLabel->setGeometry(82, 3, std::max(w - 82 - 34 - 8, 0), 18);
    if (m_showsRunningCard) {
        const int cardWidth = std::max(w - 82, 0);
        m_runningCard->setGeometry(82, 26, cardWidth, 46);
        m_runningLabel->setGeometry(11, 8, 90, 30);
        // Keeps 11 pixels free at the card's right edge: a card 300 wide puts the countdown at 179
        // to 289.
        m_runningCountdown->setGeometry(std::max(cardWidth - 11 - 110, 0), 12, 110, 24);
    }
}

// Takes in the dot and the duration as well as the name, since only x up to 66 is left to the time
// column.
bool DayBlockRow::inTitleArea(const QPointF& point)
{
    return point.x() > 66 && point.y() < 24;
}

void DayBlockRow::send(const DayAction& action) const
{
    if (onAction)
        onAction(action);
}

// In the title area the click count does not matter, so both presses of a fast pair toggle.
// Elsewhere a single click does nothing. Before the first configure there is no id and nothing is
// sent.
void DayBlockRow::press(const QPointF& point, int clicks)
{
    if (!m_blockID)
        return;
    if (inTitleArea(point))
        send(DayAction::toggleBlock(*m_blockID));
    else if (clicks >= 2)
        send(DayAction::editBlock(*m_blockID));
}

void DayBlockRow::mousePressEvent(QMouseEvent* event)
{
    // Accepting for every button keeps the press from travelling on to the parent widget.
    event->accept();
    if (event->button() == Qt::LeftButton)
        press(event->position(), 1);
}

void DayBlockRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        press(event->position(), 2);
}

void DayBlockRow::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    // Only a hint: x between 58 and 70 shows the arrow, while inTitleArea alone decides what a
    // press does.
    const bool pointing = point.y() < 24 && (point.x() >= 70 || point.x() <= 58);
    setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Returns null until a block is configured. The caller owns the menu, and its handler captures
// this row, so the menu must not outlive the row.
std::unique_ptr<QMenu> DayBlockRow::contextMenu(Qt::KeyboardModifiers modifiers) const
{
    if (!m_block)
        return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::shelfMenuColors()));
    const QUuid id = m_block->id;
    DayActionBox::addItem(*menu, QStringLiteral("Mark done"), DayAction::markBlock(id, TimeBlock::Mark::done));
    DayActionBox::addItem(*menu, QStringLiteral("Skip"), DayAction::markBlock(id, TimeBlock::Mark::skipped));
    if (modifiers.testFlag(Qt::AltModifier))
        DayActionBox::addItem(*menu, QStringLiteral("+10 min, leave the rest"), DayAction::extendBlock(id, false));
    else
        DayActionBox::addItem(*menu, QStringLiteral("+10 min"), DayAction::extendBlock(id, true));
    menu->addSeparator();
    DayActionBox::addItem(*menu, QStringLiteral("Edit…"), DayAction::editBlock(id));
    DayActionBox::addItem(*menu,
        m_block->isFocus ? QStringLiteral("Not a focus block") : QStringLiteral("Make it a focus block"),
        DayAction::toggleBlockFocus(id));
    DayActionBox::addItem(*menu, QStringLiteral("Open in planner"), DayAction::editBlockInPlanner(id));
    DayActionBox::addItem(*menu, QStringLiteral("Delete"), DayAction::deleteBlock(id));
    DayActionBox::connectMenu(*menu, [this](const DayAction& action) { send(action); });
    return menu;
}

void DayBlockRow::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // exec blocks until the menu closes, so the unique_ptr keeps it alive for the whole
    // interaction.
    if (const std::unique_ptr<QMenu> menu = contextMenu(event->modifiers()))
        menu->exec(event->globalPos());
}

void DayBlockRow::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    static_cast<QGraphicsOpacityEffect*>(m_titleLabel->graphicsEffect())->setOpacity(0.82);
}

void DayBlockRow::leaveEvent(QEvent*)
{
    m_hovering = false;
    static_cast<QGraphicsOpacityEffect*>(m_titleLabel->graphicsEffect())->setOpacity(1.0);
}
