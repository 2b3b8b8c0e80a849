/*
 * Draws one line of upper-case text, measured and painted with the same font and the same
 * upper-cased string so that the size hint fits what appears.
 */
#include "UI/Kit/Eyebrow.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double fontPoints = 10;
constexpr double letterSpacing = 1.6;

} // namespace

Eyebrow::Eyebrow(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
}

void Eyebrow::setText(const QString& text)
{
    m_text = text;
    // The size hint depends on the text, so layouts must ask for it again; update alone would only
    // repaint.
    updateGeometry();
    update();
}

QFont Eyebrow::captionFont()
{
    QFont font = ThemeFonts::mono(fontPoints, QFont::DemiBold);
    // AbsoluteSpacing is counted in pixels, hence the conversion.
    font.setLetterSpacing(QFont::AbsoluteSpacing, ThemeFonts::pixels(letterSpacing));
    return font;
}

QSize Eyebrow::sizeHint() const
{
    const QFontMetricsF metrics(captionFont());
    return QSize(int(std::ceil(metrics.horizontalAdvance(shownText()))), int(std::ceil(metrics.height())));
}

void Eyebrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(captionFont());
    painter.setPen(Theme::color(Theme::muted, this));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
