/*
 * Measures and paints the text bubble beside a side-docked pill; size() and paint() share one font
 * and the same margins, so the text wraps in paint() as it was measured.
 */
#include "UI/HUD/HUDSideBubble.h"

#include "UI/HUD/HUDInk.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

QFont sideBubbleFont()
{
    QFont font = ThemeFonts::sans(11, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.15);
    return font;
}

} // namespace

QSizeF HUDSideBubble::size() const
{
    const QFontMetricsF metrics(sideBubbleFont());
    // The 18 are the 9 px margins that paint() takes off left and right; the height of 1000 only
    // leaves room to wrap.
    const QRectF textBox
        = metrics.boundingRect(QRectF(0, 0, width - 18, 1000), Qt::AlignHCenter | Qt::TextWordWrap, text);
    return QSizeF(width, std::min(textBox.height(), metrics.lineSpacing() * 2) + 10);
}

void HUDSideBubble::paint(QPainter& painter, const QRectF& box) const
{
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path.translated(0, 2), HUDInk::black(0.16));
    painter.fillPath(path, HUDInk::black(HUDInk::materialOpacity));
    painter.strokePath(path, QPen(HUDInk::white(0.14), 1));
    painter.setFont(sideBubbleFont());
    painter.setPen(HUDInk::white(0.9));
    // Set after the fills, because the shadow reaches 2 px below the box.
    painter.setClipRect(box);
    painter.drawText(box.adjusted(9, 5, -9, -5), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}
