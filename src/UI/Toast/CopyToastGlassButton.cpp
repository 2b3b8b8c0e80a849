/*
 * Paints a push button entirely by hand: shadow, white rounded shape, borders, then symbol and
 * label as one centred group. sizeHint() and paintEvent() build on the same margin, symbol size,
 * gap and label font, so a change to one of these reaches both.
 */
#include "UI/Toast/CopyToastGlassButton.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Room kept free on each side of the shape, so that the shadow drawn below it is not clipped by
// the widget's bounds.
constexpr int shadowMargin = 4;
constexpr double symbolPoints = 10.5;
constexpr double glassSymbolSpacing = 6;

QFont glassLabelFont()
{
    return ThemeFonts::sans(11.5, QFont::DemiBold);
}

} // namespace

CopyToastGlassButton::CopyToastGlassButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void CopyToastGlassButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

QSize CopyToastGlassButton::sizeHint() const
{
    // A label 90 px wide gives 12 + 10.5 + 6 + 90 + 12 = 130.5, rounded up to 131, plus 8 for the
    // margins: 139 wide and 38 high.
    const double width
        = 12 + symbolPoints + glassSymbolSpacing + QFontMetricsF(glassLabelFont()).horizontalAdvance(text()) + 12;
    return QSize(int(std::ceil(width)) + 2 * shadowMargin, 30 + 2 * shadowMargin);
}

void CopyToastGlassButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool pressed = isDown();
    QRectF shape = QRectF(rect()).adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
    // Scaling between two translations keeps the centre fixed. With reduced motion the shape keeps
    // its size, and the press shows in the fainter fill and shadow.
    if (pressed && !m_reduceMotion) {
        const QPointF c = shape.center();
        painter.translate(c);
        painter.scale(0.975, 0.975);
        painter.translate(-c);
    }
    QPainterPath path;
    path.addRoundedRect(shape, 9, 9);
    painter.fillPath(path.translated(0, pressed ? 1 : 2), QColor::fromRgbF(0, 0, 0, pressed ? 0.04f : 0.08f));
    painter.fillPath(path, QColor::fromRgbF(1, 1, 1, pressed ? 0.7f : 0.94f));
    QPainterPath inner;
    // Inset by half the 1 px pen, with the radius reduced to match, so the stroke stays inside the
    // shape.
    inner.addRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
    painter.strokePath(inner, QPen(QColor::fromRgbF(1, 1, 1, 0.96f), 1));
    painter.strokePath(inner, QPen(QColor::fromRgbF(0, 0, 0, 0.09f), 0.5));

    const QColor ink = QColor::fromRgbF(0, 0, 0, 0.84f);
    const QFontMetricsF metrics(glassLabelFont());
    const double width = symbolPoints + glassSymbolSpacing + metrics.horizontalAdvance(text());
    double x = shape.center().x() - width / 2;
    Pictograms::paint(painter, PictogramFamily::overlay, m_symbol,
        QRectF(x, shape.center().y() - symbolPoints / 2, symbolPoints, symbolPoints), symbolPoints, ink);
    x += symbolPoints + glassSymbolSpacing;
    painter.setFont(glassLabelFont());
    painter.setPen(ink);
    painter.drawText(QRectF(x, shape.top(), width, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
