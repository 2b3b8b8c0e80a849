/*
 * Shows the running block as a card with a pulsing dot, title, elapsed time, countdown and an
 * optional progress track. configure() binds a block and passes through setSelected() and tick();
 * later, tick() alone can refresh the times. Presses and double-clicks report the bound block's
 * id, and do nothing before the first configure(). The selection is kept in m_selected so that
 * hovering can be undone.
 */
#include "UI/Day/DayRunningStrip.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayPulseDot.h"
#include "UI/Theme/ThemeFonts.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

DayRunningStrip::DayRunningStrip(QWidget* parent)
    : DayCard(BubbleTheme::white(0.03), BubbleTheme::rowBorder(), 9, parent)
    , m_dot(new DayPulseDot(6, BubbleTheme::accent(), this))
    , m_titleLabel(DayText::label(this, ThemeFonts::sans(13.5, QFont::Medium), BubbleTheme::primaryText()))
    , m_elapsedLabel(DayText::label(this, ThemeFonts::mono(10), BubbleTheme::faintText(), Qt::AlignRight))
    , m_countdownLabel(
          DayText::label(this, ThemeFonts::mono(17, QFont::Medium), BubbleTheme::accentBright(), Qt::AlignRight))
{
    setCursor(Qt::PointingHandCursor);
    // setSelected() casts the dot's effect to this type without a check, so it must be installed
    // here and not be swapped for another kind.
    m_dot->setGraphicsEffect(new QGraphicsOpacityEffect(m_dot));
}

void DayRunningStrip::configure(const DaySnapshot::Running& running, bool selected)
{
    m_blockID = running.block.id;
    m_titleLabel->setText(running.block.title);
    setToolTip(DayFormat::timeRange(running.block) + (running.block.isFocus ? QStringLiteral(" · focus") : QString())
        + QStringLiteral("\nDouble-click to edit"));
    setSelected(selected);
    tick(running);
}

// Sets the complete look for either state rather than a difference, so it can be called again at
// any time with the same value.
void DayRunningStrip::setSelected(bool selected)
{
    m_selected = selected;
    DayText::setColor(*m_titleLabel, selected ? BubbleTheme::primaryText() : BubbleTheme::secondaryText());
    DayText::setColor(*m_countdownLabel, selected ? BubbleTheme::accentBright() : BubbleTheme::accentSoft());
    static_cast<QGraphicsOpacityEffect*>(m_dot->graphicsEffect())->setOpacity(selected ? 1.0 : 0.5);
    if (selected) {
        QColor border = BubbleTheme::accent();
        border.setAlphaF(0.45f);
        restyle(BubbleTheme::white(0.06), border);
    } else {
        restyle(BubbleTheme::white(0.03), BubbleTheme::rowBorder());
    }
}

// Leaves the block id, title and tooltip as they are, so a different block has to go through
// configure(). The update() is for the track, which is painted by hand from m_progress.
void DayRunningStrip::tick(const DaySnapshot::Running& running)
{
    m_elapsedLabel->setText(QStringLiteral("elapsed ") + DayFormat::countdown(running.elapsed));
    m_countdownLabel->setText(DayFormat::countdown(running.remaining));
    m_progress = running.progress;
    update();
}

void DayRunningStrip::setShowsTrack(bool shows)
{
    m_showsTrack = shows;
    // The track takes room from the labels, yet the strip's size stays the same, so the layout has
    // to be run by hand.
    resizeEvent(nullptr);
    update();
}

void DayRunningStrip::paintEvent(QPaintEvent* event)
{
    DayCard::paintEvent(event);
    if (!m_showsTrack)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The track lies 4 above the bottom edge: at height 44 it covers 37 to 40.
    const QRectF track(11, height() - 4 - 3, std::max(width() - 22, 0), 3);
    painter.setBrush(BubbleTheme::white(0.07));
    painter.drawRoundedRect(track, 1.5, 1.5);
    painter.setBrush(BubbleTheme::accent());
    // progress is used as a fraction: on a strip 222 wide the track is 200, and 0.25 fills 50.
    painter.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * m_progress, track.height()), 1.5, 1.5);
}

void DayRunningStrip::resizeEvent(QResizeEvent*)
{
    const int track = m_showsTrack ? 3 : 0;
    // Centres the content in what the track leaves free: at height 44 the middle is 18 with the
    // track and 20 without.
    const int middle = int(std::floor((height() - track - 4) / 2.0));
    m_dot->setGeometry(11, middle - 3, 6, 6);
    m_countdownLabel->setGeometry(width() - 11 - 92, middle - 11, 92, 22);
    const int elapsedX = m_countdownLabel->x() - 8 - 106;
    m_elapsedLabel->setGeometry(elapsedX, middle - 6, 106, 13);
    // Ends 8 before the elapsed label. At width 400 the countdown starts at 297 and the elapsed
    // label at 183, which leaves 183 - 33 = 150.
    m_titleLabel->setGeometry(25, middle - 9, std::max(elapsedX - 8 - 11 - 14, 0), 18);
}

void DayRunningStrip::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_blockID && onSelect)
        onSelect(*m_blockID);
}

// Qt sends an ordinary press before the double-click, so onSelect has already run when onEdit is
// called.
void DayRunningStrip::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (m_blockID && onEdit)
        onEdit(*m_blockID);
}

// A selected strip keeps its stronger look under the mouse.
void DayRunningStrip::enterEvent(QEnterEvent*)
{
    if (!m_selected)
        restyle(BubbleTheme::white(0.05), BubbleTheme::rowBorderHover());
}

void DayRunningStrip::leaveEvent(QEvent*)
{
    // Reapplies the current state, which restores the colours enterEvent() replaced.
    setSelected(m_selected);
}
