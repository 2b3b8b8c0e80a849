#include "App/BrandStatusIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The bars in a design box of 592 × 580 units: (left edge, height); every bar is 72 wide.
constexpr double kDesignWidth = 592;
constexpr double kDesignHeight = 580;
constexpr double kBarWidth = 72;
constexpr std::pair<double, double> kBars[] = {{0, 172}, {128, 392}, {256, 580}, {392, 340}, {520, 124}};

} // namespace

namespace BrandStatusIcon {

void paint(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    const double scale = rect.height() / kDesignHeight;
    const double x0 = rect.left() + (rect.width() - kDesignWidth * scale) / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const auto& [left, height] : kBars) {
        const QRectF bar(
            x0 + left * scale, rect.top() + (rect.height() - height * scale) / 2, kBarWidth * scale, height * scale);
        const double radius = bar.width() / 2;
        painter.drawRoundedRect(bar, radius, radius);
    }
    painter.restore();
}

QIcon icon(const QColor& colour)
{
    QIcon result;
    for (const int factor : {1, 2, 3, 4}) {
        QPixmap pixmap(18 * factor, 18 * factor);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        // 18 × 16 points, centred in the tray's square slot.
        paint(painter, QRectF(0, factor, 18 * factor, 16 * factor), colour);
        painter.end();
        result.addPixmap(pixmap);
    }
    return result;
}

} // namespace BrandStatusIcon
