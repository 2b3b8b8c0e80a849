/*
 * Paints a card's backdrop in layers: the surface colour, then the named SVG photo, then a
 * vertical gradient, all clipped to one rounded rectangle. The setters store a value and schedule
 * a repaint, and painting looks the photo up again by name, so an unknown name leaves just the
 * surface and the scrim. The same rounded outline decides which mouse presses and releases the
 * widget handles.
 */
#include "UI/Kit/CardPhotoBackground.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFile>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <array>

// The resources live in a static library, so they are registered by hand.
static void initCardResources()
{
    // The macro declares an external function, so it must stay outside the anonymous namespace
    // below or it would not link.
    Q_INIT_RESOURCE(cards);
}

namespace {

// The photos are drawn at twice their nominal size, so they stay sharp when a card stretches.
constexpr double photoScale = 2;

// One gradient stop: its position from top (0) to bottom (1) and the scrim's alpha there in each
// state.
struct ScrimStop
{
    double location;
    double resting;
    double recording;
};
// The scrim is densest at the top, and each recording alpha is above its resting one. Between
// stops the alpha is interpolated: at 0.225 the resting value is 0.45.
constexpr std::array scrimStops {ScrimStop {0, 0.58, 0.72}, ScrimStop {0.45, 0.32, 0.48}, ScrimStop {1, 0.22, 0.38}};

constexpr double darkPhotoOpacity = 0.42;

// Resource names come from code, but only a bare name addresses a photo.
bool isBareName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

QPainterPath cardPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

CardPhotoBackground::CardPhotoBackground(const QString& resource, double cornerRadius, bool recording, QWidget* parent)
    : QWidget(parent)
    , m_resource(resource)
    , m_cornerRadius(cornerRadius)
    , m_recording(recording)
{
}

void CardPhotoBackground::setResource(const QString& resource)
{
    m_resource = resource;
    update();
}

void CardPhotoBackground::setRecording(bool recording)
{
    m_recording = recording;
    update();
}

std::optional<QImage> CardPhotoBackground::bundledCardPhoto(const QString& resource)
{
    initCardResources();
    if (!isBareName(resource))
        return std::nullopt;
    const QString path = QStringLiteral(":/cards/%1.svg").arg(resource);
    if (!QFile::exists(path))
        return std::nullopt;
    QSvgRenderer renderer(path);
    // An empty default size would give a null image, which QPainter cannot draw on.
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return std::nullopt;
    // A default size of 300 × 200 gives a 600 × 400 image, and render() stretches the drawing over
    // all of it.
    QImage image(renderer.defaultSize() * photoScale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show wherever the SVG paints nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

bool CardPhotoBackground::event(QEvent* event)
{
    // Only the rounded shape takes the pointer.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!cardPath(rect(), ThemeFonts::pixels(m_cornerRadius)).contains(mouse->position())) {
            // An ignored event goes on to the parent, so a click on a cut-off corner reaches what
            // lies behind.
            event->ignore();
            return false;
        }
    }
    return QWidget::event(event);
}

void CardPhotoBackground::paintEvent(QPaintEvent*)
{
    const bool dark = Theme::appearanceOf(this) == ThemeAppearance::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = rect();
    painter.setClipPath(cardPath(frame, ThemeFonts::pixels(m_cornerRadius)));
    painter.fillRect(frame, Theme::color(Theme::surface, this));

    // Read anew each time: the card keeps no copy.
    if (const auto photo = bundledCardPhoto(m_resource)) {
        // Scaled to fill, aligned to the bottom.
        const QSizeF scaled = QSizeF(photo->size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        // A 600 × 400 photo in a 300 × 300 frame becomes 450 × 300 and loses 75 on each side. One
        // too tall loses its top.
        const QRectF target(
            frame.center().x() - scaled.width() / 2, frame.bottom() - scaled.height(), scaled.width(), scaled.height());
        painter.setOpacity(dark ? darkPhotoOpacity : 1);
        painter.drawImage(target, *photo);
        // The scrim has its own alpha, so the photo's dimming must not carry over to it.
        painter.setOpacity(1);
    }

    const QColor scrim = dark ? QColor(Qt::black) : Theme::color(Theme::surface, this);
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    for (const ScrimStop& stop : scrimStops) {
        QColor colour = scrim;
        colour.setAlphaF(float(m_recording ? stop.recording : stop.resting));
        gradient.setColorAt(stop.location, colour);
    }
    painter.fillRect(frame, gradient);
}
