/*
 * Draws a rounded tile with a soft shadow, a vertical gradient and a row of bars centred on it.
 * paint() gets its position, size and theme context as arguments, and paintEvent() calls it with
 * the widget's own. Sizes pass through ThemeFonts::pixels() both in sizeHint() and when painting,
 * so the space asked for matches the mark drawn.
 */
#include "UI/Kit/BrandMark.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace {

// Shares of the tile's side, so the proportions hold at any size: a side of 100 gives a corner
// radius of 28 and bars 8.5 wide, 7.5 apart. The shadow's lengths below are fixed instead.
constexpr double cornerFactor = 0.28;
constexpr double barWidthFactor = 0.085;
constexpr double barSpacingFactor = 0.075;
constexpr std::array barHeightFactors {0.34, 0.62, 0.46, 0.26};
const QColor barColour = QColor::fromRgbF(0.984f, 0.976f, 0.957f, 1.0f);

constexpr double shadowRadius = 4;
constexpr double shadowOffsetY = 2;
constexpr double shadowOpacity = 0.25;
constexpr int shadowSteps = 5;

QPainterPath tilePath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

BrandMark::BrandMark(double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
{
}

void BrandMark::setMarkSize(double size)
{
    m_size = size;
    // The size hint depends on the size, so the layout has to ask for it again; a repaint alone
    // would leave the old space.
    updateGeometry();
    update();
}

QSize BrandMark::sizeHint() const
{
    const int side = int(std::ceil(ThemeFonts::pixels(m_size))) + 2 * shadowMargin;
    return QSize(side, side);
}

void BrandMark::paint(QPainter& painter, const QPointF& origin, double size, const QWidget* context)
{
    const double s = ThemeFonts::pixels(size);
    const QRectF tile(origin, QSizeF(s, s));
    const double radius = s * cornerFactor;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow of the whole mark, soft-edged.
    for (int step = shadowSteps; step >= 1; --step) {
        // Runs from 4 down to 0.8, half of it added on each side. The layers have an opacity of
        // 0.05 each and pile up towards the middle, which makes the edge soft.
        const double spread = shadowRadius * step / shadowSteps;
        painter.fillPath(
            tilePath(tile.translated(0, shadowOffsetY).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                radius + spread / 2),
            QColor::fromRgbF(0, 0, 0, float(shadowOpacity / shadowSteps)));
    }
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, Theme::color(Theme::forestBright, context));
    gradient.setColorAt(1, Theme::color(Theme::forestFill, context));
    painter.fillPath(tilePath(tile, radius), gradient);

    const double barWidth = s * barWidthFactor;
    const double spacing = s * barSpacingFactor;
    // Four bars and the three gaps between them come to 0.565 of the side.
    const double rowWidth = barHeightFactors.size() * barWidth + (barHeightFactors.size() - 1) * spacing;
    double x = tile.center().x() - rowWidth / 2;
    for (double factor : barHeightFactors) {
        const double height = s * factor;
        const QRectF bar(x, tile.center().y() - height / 2, barWidth, height);
        painter.fillPath(tilePath(bar, barWidth / 2), barColour);
        x += barWidth + spacing;
    }
    painter.restore();
}

void BrandMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double s = ThemeFonts::pixels(m_size);
    // Centres the tile, also when the layout gives the widget more room than its hint.
    paint(painter, QPointF((width() - s) / 2, (height() - s) / 2), m_size, this);
}
