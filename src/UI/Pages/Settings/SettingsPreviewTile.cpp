/*
 * Paints the picture of a choice card in one of two modes, fixed by the factory that made the
 * tile. A theme tile fills its rounded shape with a photo or falls back to a small drawn page; a
 * strip fits its photo inside side insets or falls back to a symbol. The factories set all the
 * state before the first paint, and paintEvent just reads it.
 */
#include "UI/Pages/Settings/SettingsPreviewTile.h"

#include "UI/Kit/CardPhotoBackground.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

// The tile ignores the mouse so that a click on it lands on the widget beneath, such as the card
// that holds it.
SettingsPreviewTile::SettingsPreviewTile(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SettingsPreviewTile* SettingsPreviewTile::theme(
    AppearanceSetting setting, const QString& photoResource, QWidget* parent)
{
    auto* tile = new SettingsPreviewTile(parent);
    tile->m_photo = CardPhotoBackground::bundledCardPhoto(photoResource);
    tile->m_themeTile = true;
    tile->m_dark = setting == AppearanceSetting::dark;
    tile->setFixedHeight(78);
    return tile;
}

// The side inset and the scale apply to the photo alone; the symbol is given the whole strip.
SettingsPreviewTile* SettingsPreviewTile::strip(
    const QString& photoResource, const QString& symbol, double sideInset, double photoScale, QWidget* parent)
{
    auto* tile = new SettingsPreviewTile(parent);
    tile->m_photo = CardPhotoBackground::bundledCardPhoto(photoResource);
    tile->m_symbol = symbol;
    tile->m_sideInset = sideInset;
    tile->m_photoScale = photoScale;
    tile->setFixedHeight(52);
    return tile;
}

void SettingsPreviewTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area(rect());
    if (m_themeTile) {
        QPainterPath shape;
        shape.addRoundedRect(area, 7, 7);
        // The clip stays on for the photo and the mock-up alike, so neither can paint over the
        // rounded corners.
        painter.setClipPath(shape);
        painter.fillPath(shape, Theme::color(Theme::paperLight, this));
        if (m_photo) {
            // Covers the tile and lets the excess fall outside the clip. A 400 x 200 photo on a
            // 200 x 78 tile becomes 200 x 100 and starts at y = 39 - 50 = -11, losing 11 at the
            // top and at the bottom.
            const QSizeF scaled = QSizeF(m_photo->size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
            painter.drawImage(
                QRectF(
                    QPointF(area.center().x() - scaled.width() / 2, area.center().y() - scaled.height() / 2), scaled),
                *m_photo);
        } else {
            paintMockup(painter);
        }
        return;
    }
    if (m_photo) {
        const QRectF inner = area.adjusted(m_sideInset, 0, -m_sideInset, 0);
        // The scale is applied after fitting, about the centre, so a factor above 1 can carry the
        // photo past the insets. A 400 x 200 photo in a 160 x 52 space fits as 104 x 52, and a
        // factor of 0.5 makes it 52 x 26.
        QSizeF fitted = QSizeF(m_photo->size()).scaled(inner.size(), Qt::KeepAspectRatio) * m_photoScale;
        painter.drawImage(
            QRectF(QPointF(inner.center().x() - fitted.width() / 2, inner.center().y() - fitted.height() / 2), fitted),
            *m_photo);
        return;
    }
    Pictograms::paint(painter, PictogramFamily::settings, m_symbol, area, 28, Theme::color(Theme::lilac, this));
}

void SettingsPreviewTile::paintMockup(QPainter& painter)
{
    const QRectF page = QRectF(rect()).adjusted(10, 10, -10, -10);
    QPainterPath pageShape;
    pageShape.addRoundedRect(page, 4, 4);
    painter.fillPath(pageShape, m_dark ? QColor::fromRgbF(0.14f, 0.15f, 0.15f) : QColor::fromRgbF(0.97f, 0.96f, 0.94f));
    const QColor ink = Theme::color(Theme::ink, this);
    // Takes an opacity for each appearance and uses the one that suits the tile's own setting,
    // white on dark or ink on light.
    auto lineColour = [&](double light, double dark) {
        QColor colour = m_dark ? QColor(Qt::white) : ink;
        colour.setAlphaF(float(m_dark ? dark : light));
        return colour;
    };
    const struct
    {
        double width;
        double height;
        QColor colour;
    } lines[] = {
        {36, 5, lineColour(0.12, 0.18)},
        {52, 4, lineColour(0.08, 0.10)},
        {44, 4, lineColour(0.06, 0.08)},
    };
    double y = 18;
    for (const auto& line : lines) {
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(18, y, line.width, line.height), line.height / 2, line.height / 2);
        painter.fillPath(capsule, line.colour);
        // Each line starts 6 below the end of the one before: the tops fall at 18, 29 and 39.
        y += line.height + 6;
    }
}
