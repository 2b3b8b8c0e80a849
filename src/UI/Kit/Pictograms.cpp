#include "UI/Kit/Pictograms.h"

#include "UI/Kit/PictogramCanvas.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

double strokeWidth(PictogramFamily family, double points)
{
    switch (family) {
    case PictogramFamily::overlay:
        return std::max(1.2, points * 0.16);
    case PictogramFamily::dictionary:
    case PictogramFamily::pages:
        return std::max(1.1, points * 0.11);
    case PictogramFamily::settings:
        return std::max(1.1, points * 0.1);
    case PictogramFamily::shelf:
        break;
    }
    return 1.6;
}

std::optional<PictogramFamily> buildsOn(PictogramFamily family)
{
    switch (family) {
    case PictogramFamily::dictionary:
    case PictogramFamily::pages:
        return PictogramFamily::overlay;
    case PictogramFamily::settings:
        return PictogramFamily::dictionary;
    case PictogramFamily::overlay:
    case PictogramFamily::shelf:
        break;
    }
    return std::nullopt;
}

bool draw(PictogramFamily family, const PictogramCanvas& canvas, const QString& name)
{
    switch (family) {
    case PictogramFamily::overlay:
        return PictogramDrawings::overlay(canvas, name);
    case PictogramFamily::dictionary:
        return PictogramDrawings::dictionary(canvas, name);
    case PictogramFamily::pages:
        return PictogramDrawings::pages(canvas, name);
    case PictogramFamily::settings:
        return PictogramDrawings::settings(canvas, name);
    case PictogramFamily::shelf:
        return PictogramDrawings::shelf(canvas, name);
    }
    return false;
}

void paintStroked(QPainter& painter, PictogramFamily family, const QString& name, const QRectF& box, double points,
    double stroke, const QColor& colour)
{
    // Drawn on a layer of its own: the marks cut out of filled symbols must cut the symbol, not
    // what was drawn under it (a hole in the HUD's glass shows the window behind).
    const double margin = std::max(points, stroke) + 2;
    const QRectF area = box.adjusted(-margin, -margin, margin, margin);
    const QTransform& device = painter.deviceTransform();
    const double scale = std::max({std::hypot(device.m11(), device.m12()), std::hypot(device.m21(), device.m22()), 1.0})
        * (painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
    QImage layer((area.size() * scale).toSize() + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(scale);
    layer.fill(Qt::transparent);
    QPainter glyph(&layer);
    glyph.translate(-area.topLeft());
    glyph.setRenderHint(QPainter::Antialiasing);
    glyph.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    glyph.setBrush(Qt::NoBrush);
    const bool drawn = draw(family, PictogramCanvas {glyph, box, box.center(), points, stroke, colour}, name);
    glyph.end();
    if (drawn) {
        painter.drawImage(area.topLeft(), layer);
        return;
    }
    if (const std::optional<PictogramFamily> base = buildsOn(family))
        Pictograms::paint(painter, *base, name, box, points, colour);
}

// The pages' icons are drawn in their glyph square, the others' in a slightly larger one.
int iconSide(PictogramFamily family, double points)
{
    if (family == PictogramFamily::pages)
        return Pictograms::glyphSize(points).width();
    return int(std::ceil(points * 1.4));
}

} // namespace

namespace Pictograms {

void paint(QPainter& painter, PictogramFamily family, const QString& name, const QRectF& box, double points,
    const QColor& colour)
{
    paintStroked(painter, family, name, box, points, strokeWidth(family, points), colour);
}

void paintShelf(QPainter& painter, const QString& name, const QRectF& box, const QColor& colour, double lineWidth)
{
    paintStroked(painter, PictogramFamily::shelf, name, box, 0, lineWidth, colour);
}

QIcon icon(PictogramFamily family, const QString& name, double points, const QColor& colour)
{
    static QHash<QString, QIcon> cache;
    const QString key = QString::number(int(family)) + QLatin1Char(':') + name + QLatin1Char('@')
        + QString::number(points) + QLatin1Char('#') + colour.name(QColor::HexArgb);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    const int side = iconSide(family, points);
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paint(painter, family, name, QRectF(0, 0, side, side), points, colour);
    }
    QIcon made(pixmap);
    cache.insert(key, made);
    return made;
}

QSize glyphSize(double points)
{
    const int side = int(std::ceil(points * 1.3));
    return QSize(side, side);
}

void setPageIcon(QAbstractButton& button, const QString& name, double points)
{
    button.setIcon(icon(PictogramFamily::pages, name, points));
    button.setIconSize(glyphSize(points));
}

} // namespace Pictograms
