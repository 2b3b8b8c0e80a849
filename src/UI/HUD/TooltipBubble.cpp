/*
 * Derives the capsule's size from the measured text, and paints shadow, fill, outline and text, in
 * that order, into the box it is handed.
 */
#include "UI/HUD/TooltipBubble.h"

#include "UI/HUD/HUDInk.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QSizeF TooltipBubble::size() const
{
    // Has to be the font that paint() sets, or the text would not fit its padding; an advance of
    // 40.3 gives a width of 41 + 18 = 59.
    const QFontMetricsF metrics(ThemeFonts::sans(11, QFont::Medium));
    return QSizeF(std::ceil(metrics.horizontalAdvance(text)) + 18, std::ceil(metrics.height()) + 8);
}

void TooltipBubble::paint(QPainter& painter, const QRectF& box) const
{
    const QPainterPath path = HUDInk::capsule(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path.translated(0, 2), HUDInk::black(0.16));
    painter.fillPath(path, HUDInk::black(HUDInk::materialOpacity));
    painter.strokePath(path, QPen(HUDInk::white(0.14), 1));
    painter.setFont(ThemeFonts::sans(11, QFont::Medium));
    painter.setPen(HUDInk::white(0.92));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}
