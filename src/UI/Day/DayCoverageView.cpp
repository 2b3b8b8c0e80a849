/*
 * Paints a vertical time scale with hour ticks, segment bars and a line for now, all placed by one
 * minute-to-pixel mapping. setWindow fixes the range that the mapping, tickStep and the painting
 * share, while the bars come from the separate segments list.
 */
#include "UI/Day/DayCoverageView.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

DayCoverageView::DayCoverageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Reads now, so assign now first or the window may not take in the current minute.
void DayCoverageView::setWindow(const QList<Segment>& covering)
{
    m_window = DayCoverageWindow::covering(covering, now);
}

int DayCoverageView::tickStep() const
{
    const int span = std::max(m_window.end - m_window.start, 60);
    // A window of 960 minutes is 16 hours and gives a step of 4; 1440 minutes gives 6.
    return std::max(int(std::lround((span / 60) / 4.0)), 2);
}

QString DayCoverageView::hourLabel(int hour)
{
    // The second modulo handles negative hours: −1 becomes 23.
    const int h = ((hour % 24) + 24) % 24;
    if (DayFormat::uses24Hour())
        return QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0'));
    // Hour 0 reads 12a, 12 reads 12p and 13 reads 1p.
    return QString::number(h % 12 == 0 ? 12 : h % 12) + (h < 12 ? u'a' : u'p');
}

void DayCoverageView::paintEvent(QPaintEvent*)
{
    const int start = m_window.start;
    const int end = m_window.end;
    const double span = std::max(end - start, 60);
    const double h = height();
    const double w = width();
    // Minutes outside the window land on its edge. For 360 to 1320 at height 480, minute 840 maps
    // to 240.
    const auto y = [&](double minute) { return h * (std::clamp(minute, double(start), double(end)) - start) / span; };
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.035f));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setFont(ThemeFonts::mono(9));
    const int step = tickStep();
    for (int hour = start / 60; hour <= end / 60; hour += step) {
        const double tick = y(hour * 60);
        painter.fillRect(QRectF(0, tick, w, 1), BubbleTheme::rowBorder());
        painter.setPen(BubbleTheme::faintText());
        // Holds the last label's baseline 3 pixels above the bottom edge, where a tick at the
        // window's end would push it out of view.
        painter.drawText(QPointF(5, std::min(tick + 2, h - 12) + 9), hourLabel(hour));
        painter.setPen(Qt::NoPen);
    }
    for (const Segment& segment : segments) {
        QColor fill = segment.overlapping ? BubbleTheme::snag() : BubbleTheme::accent();
        fill.setAlphaF(0.85f);
        painter.setBrush(fill);
        const double top = y(segment.start);
        // Short segments still get 2 pixels so they stay visible.
        painter.drawRoundedRect(
            QRectF(34, top, std::max(w - 40, 0.0), std::max(y(segment.start + segment.duration) - top, 2.0)), 3, 3);
    }
    // Tested here because the mapping would otherwise pin an outside minute to the edge.
    if (now && start <= *now && *now <= end) {
        painter.setBrush(BubbleTheme::accentBright());
        painter.fillRect(QRectF(28, y(*now), w - 28, 1), BubbleTheme::accentBright());
        painter.drawEllipse(QRectF(26, y(*now) - 2, 5, 5));
    }
}
