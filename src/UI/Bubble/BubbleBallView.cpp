/*
 * Draws the ball and tells a click from a window drag. The setters store the count and the badge
 * without any visible effect; refresh() turns them into the label, tooltip and accessible name and
 * asks for a repaint. Mouse events go to m_drag, whose state at release decides whether onToggle
 * runs.
 */
#include "UI/Bubble/BubbleBallView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

BubbleBallView::BubbleBallView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleBall"));
    setCursor(Qt::OpenHandCursor);
    refresh();
}

// A badge takes precedence over the count. A count of 0 leaves the label empty, which is what
// makes showsIcon() true. A badge of "12m" and "Write" reads "12m left of Write".
void BubbleBallView::refresh()
{
    if (m_badge)
        m_label = m_badge->title;
    else
        m_label = m_count >= 1 ? QString::number(m_count) : QString();
    if (m_badge) {
        const QString text = m_badge->title + QStringLiteral(" left of ") + m_badge->tooltip;
        setAccessibleName(text);
        setToolTip(text + QStringLiteral(" · click to open"));
    } else {
        setToolTip(QStringLiteral("Click to open notes · drag to move"));
        setAccessibleName(QStringLiteral("Open notes"));
    }
    update();
}

void BubbleBallView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(BubbleTheme::panelBackground());
    painter.drawEllipse(bounds);
    // The sheen lies over the opaque-shape fill as a second ellipse, light at the top and darker
    // at the bottom.
    QLinearGradient sheen(bounds.center().x(), bounds.top(), bounds.center().x(), bounds.bottom());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.09f));
    sheen.setColorAt(0.35, QColor::fromRgbF(1, 1, 1, 0.02f));
    sheen.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.16f));
    painter.setBrush(sheen);
    painter.drawEllipse(bounds);
    QLinearGradient rim(bounds.center().x(), bounds.top(), bounds.center().x(), bounds.bottom());
    rim.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.3f));
    rim.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.05f));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(rim), 1.0));
    // Half a pixel of inset keeps the 1 px rim inside the widget, where it would otherwise be cut
    // off at the edges.
    painter.drawEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    if (showsIcon()) {
        const QPointF c = bounds.center();
        // Rounding down puts the 18 px box on whole pixels; in a 38 px ball it starts at 19 - 9 =
        // 10.
        Pictograms::paintShelf(painter, QStringLiteral("note.text"),
            QRectF(std::floor(c.x() - 9), std::floor(c.y() - 9), 18, 18), BubbleTheme::primaryText(), 1.4);
        return;
    }
    painter.setFont(ThemeFonts::sans(labelPointSize(), QFont::DemiBold));
    painter.setPen(BubbleTheme::primaryText());
    painter.drawText(bounds, Qt::AlignCenter, m_label);
}

void BubbleBallView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_drag.press(event->globalPosition().toPoint(), *window());
}

void BubbleBallView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        m_drag.move(event->globalPosition().toPoint(), *window(), 3.0);
}

void BubbleBallView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before release() ends the drag, or the end of a drag could count as a click.
    const bool dragged = m_drag.isActive();
    m_drag.release();
    if (!dragged && onToggle)
        onToggle();
}
