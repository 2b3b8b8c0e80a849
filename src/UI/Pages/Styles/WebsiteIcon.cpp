/*
 * Paints one host's favicon, or a globe while there is none, in a fixed square. setHost takes what
 * the loader has cached and otherwise asks for a load; the answer lands in m_favicon, and
 * paintEvent picks tile, border and picture from that field.
 */
#include "UI/Pages/Styles/WebsiteIcon.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Pages/Styles/FaviconLoader.h"
#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

WebsiteIcon::WebsiteIcon(FaviconLoader& loader, const QString& host, double size, QWidget* parent)
    : QWidget(parent)
    , m_loader(loader)
    , m_size(size)
{
    setObjectName(QStringLiteral("websiteIcon"));
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setHost(host);
}

void WebsiteIcon::setHost(const QString& host)
{
    m_host = host;
    m_favicon = m_loader.cached(host);
    update();
    if (m_favicon)
        return;
    m_loader.icon(host, m_guard.bind([this, host](const std::optional<QImage>& image) {
        // Loads may end out of order: after a switch from host a to host b, a's answer finds
        // m_host at b and must not replace b's icon.
        if (host != m_host)
            return;
        m_favicon = image;
        update();
    }));
}

QSize WebsiteIcon::sizeHint() const
{
    // Rounded up so that a fractional size still fits: 20.5 gives a 21 pixel square.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void WebsiteIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(0, 0, m_size, m_size);
    const double radius = m_size * 0.23;
    QPainterPath shape;
    shape.addRoundedRect(tile, radius, radius);
    painter.fillPath(shape, m_favicon ? QColor(Qt::white) : Theme::color(Theme::forest.at(0.1), this));
    painter.setPen(QPen(Theme::color(m_favicon ? Theme::hairline : Theme::forest.at(0.15), this), 1));
    painter.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    if (!m_favicon) {
        Pictograms::paint(painter, PictogramFamily::dictionary, QStringLiteral("globe"), tile, m_size * 0.47,
            Theme::color(Theme::forest, this));
        return;
    }
    const double side = m_size * 0.62;
    // The longer side fills 62% of the tile: at size 50, a 64 by 32 image becomes 31 by 15.5.
    QSizeF fitted = QSizeF(m_favicon->size()).scaled(side, side, Qt::KeepAspectRatio);
    const QRectF target(tile.center().x() - fitted.width() / 2, tile.center().y() - fitted.height() / 2, fitted.width(),
        fitted.height());
    QPainterPath clip;
    clip.addRoundedRect(target, m_size * 0.1, m_size * 0.1);
    painter.setClipPath(clip);
    painter.drawImage(target, *m_favicon);
}
