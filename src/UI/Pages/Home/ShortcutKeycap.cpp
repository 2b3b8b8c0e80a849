/*
 * Draws a list of keys as raised caps and sizes the button to fit them. Widths are measured at
 * full size by capWidth(), from which naturalWidth() gives the total and capRects() the positions.
 * The paint code lays everything out in those full-size coordinates and lets the painter's scale
 * shrink the drawing when the button is too narrow. Recording is set from outside and changes only
 * the look, whereas the brief press feedback comes from the button's own down state.
 */
#include "UI/Pages/Home/ShortcutKeycap.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double capRadius = 14;
constexpr double capPadding = 18;
constexpr double spacing = 8;
// The side below the cap and the press travel.
constexpr double bottomRoom = 4 + 4;
constexpr double minimumScale = 0.7;

QFont symbolFont(double scale)
{
    return ThemeFonts::sans(22 * scale, QFont::Bold);
}

QFont nameFont(double scale)
{
    return ThemeFonts::sans(15 * scale, QFont::Bold);
}

QFont plusFont(double scale)
{
    return ThemeFonts::sans(14 * scale, QFont::Bold);
}

QPainterPath capShape(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, capRadius, capRadius);
    return path;
}

} // namespace

ShortcutKeycap::ShortcutKeycap(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("shortcutKeycap"));
    setCursor(Qt::PointingHandCursor);
    // The height stays at the hint's 60, a cap of 52 plus the room of 8 below; only the width can
    // give way.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ShortcutKeycap::setKeys(const QList<Hotkey::DisplayKey>& keys)
{
    m_keys = keys;
    // The hints depend on the keys, so the layout has to ask for them again.
    updateGeometry();
    update();
}

void ShortcutKeycap::setRecording(bool recording)
{
    m_recording = recording;
    update();
}

// With a name 40 wide and a symbol 20 wide the content is 68, with padding 104, and the minimum
// lifts it to 120. A name of 70 gives 134.
double ShortcutKeycap::capWidth(const Hotkey::DisplayKey& key, double scale) const
{
    double content = QFontMetricsF(nameFont(scale)).horizontalAdvance(key.name);
    if (key.symbol)
        content += spacing + QFontMetricsF(symbolFont(scale)).horizontalAdvance(*key.symbol);
    return std::max(minimumCapWidth, content + 2 * capPadding);
}

// Counts one "+" with spacing on both sides between neighbours, so a single key has none and an
// empty list gives 0.
double ShortcutKeycap::naturalWidth() const
{
    double width = 0;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (i > 0)
            width += 2 * spacing + QFontMetricsF(plusFont(1)).horizontalAdvance(QStringLiteral("+"));
        width += capWidth(m_keys[i], 1);
    }
    return width;
}

// Must add up the same way as naturalWidth(): painting scales and centres by that total but places
// the caps by these rectangles.
QList<QRectF> ShortcutKeycap::capRects() const
{
    QList<QRectF> rects;
    double x = 0;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (i > 0)
            x += 2 * spacing + QFontMetricsF(plusFont(1)).horizontalAdvance(QStringLiteral("+"));
        const double width = capWidth(m_keys[i], 1);
        rects.append(QRectF(x, 0, width, capHeight));
        x += width;
    }
    return rects;
}

// While recording the caps are already drawn pressed, so a press then adds nothing.
std::pair<double, double> ShortcutKeycap::pressFeedback() const
{
    if (isDown() && !m_recording)
        return {0.94, 2};
    return {1, 0};
}

QSize ShortcutKeycap::sizeHint() const
{
    // Rounded up, since a button even a fraction too narrow would be drawn slightly shrunk.
    return {int(std::ceil(naturalWidth())), int(capHeight + bottomRoom)};
}

QSize ShortcutKeycap::minimumSizeHint() const
{
    return {int(std::ceil(naturalWidth() * minimumScale)), int(capHeight + bottomRoom)};
}

void ShortcutKeycap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [opacity, drop] = pressFeedback();
    painter.setOpacity(opacity);
    const double natural = naturalWidth();
    // A natural width of 300 in a button 240 wide gives 0.8, and in one 400 wide stays at 1. The
    // test avoids dividing by zero without keys. Below 0.7 the drawing no longer shrinks and is
    // cut at both sides.
    const double scale = natural > 0 ? std::clamp(width() / natural, minimumScale, 1.0) : 1;
    const double drawn = natural * scale;
    // Has to come before the scale, since the offset is reckoned in the widget's own pixels.
    painter.translate((width() - drawn) / 2, drop);
    painter.scale(scale, scale);

    const bool pressed = m_recording;
    // Added to y, so it moves a recording cap down by 3, while its side and shadow below get
    // smaller.
    const double lift = pressed ? 3 : 0;
    const QColor graphite = Theme::color(Theme::graphite, this);
    const QList<QRectF> caps = capRects();
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const QRectF cap = caps[i].translated(0, lift);
        if (i > 0) {
            // Spans the gap between the two caps. It uses the unmoved rectangles, so its height
            // does not depend on the lift.
            const QRectF plus(caps[i - 1].right(), pressed ? 0 : -2, cap.left() - caps[i - 1].right(), capHeight);
            painter.setFont(plusFont(1));
            painter.setPen(Theme::color(Theme::graphiteMuted, this));
            painter.drawText(plus, Qt::AlignCenter, QStringLiteral("+"));
        }
        // Shadow, then the key's side, then the face with its gloss and rim.
        QColor shadow(0, 0, 0);
        shadow.setAlphaF(pressed ? 0.06 : 0.12);
        const double shadowRadius = pressed ? 2 : 6;
        // Three growing layers, each with a third of the opacity, overlap into a shadow that is
        // darkest inside and softens outwards. Raised, the last one reaches 3 beyond the cap's
        // outline after a shift of 3; with the press offset of 2 this uses up the 8 below the cap
        // exactly.
        for (int ring = 1; ring <= 3; ++ring) {
            QColor layer = shadow;
            layer.setAlphaF(shadow.alphaF() / 3);
            const double grow = shadowRadius * ring / 3;
            painter.fillPath(
                capShape(cap.translated(0, pressed ? 1 : 3).adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2)), layer);
        }
        painter.fillPath(capShape(cap.translated(0, pressed ? 1 : 4)), Theme::color(Theme::graphite.at(0.18), this));
        QLinearGradient face(cap.topLeft(), cap.bottomLeft());
        face.setColorAt(0, Theme::color(Theme::surface, this));
        face.setColorAt(1, Theme::color(Theme::surfaceRaised, this));
        painter.fillPath(capShape(cap), face);
        // The gradient ends at the middle of the cap and keeps its last colour beyond, so the
        // lower half stays without gloss.
        QLinearGradient gloss(cap.topLeft(), QPointF(cap.left(), cap.center().y()));
        gloss.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.55f));
        gloss.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        painter.fillPath(capShape(cap.adjusted(1, 1, -1, -1)), gloss);
        painter.setPen(QPen(Theme::color(Theme::graphite.at(0.16), this), 1));
        painter.drawPath(capShape(cap.adjusted(0.5, 0.5, -0.5, -0.5)));

        const Hotkey::DisplayKey& key = m_keys[i];
        painter.setPen(graphite);
        const double nameWidth = QFontMetricsF(nameFont(1)).horizontalAdvance(key.name);
        const double symbolWidth = key.symbol ? QFontMetricsF(symbolFont(1)).horizontalAdvance(*key.symbol) : 0;
        // The same sum as in capWidth() without the padding, so symbol and name are centred
        // together as one group.
        const double content = nameWidth + (key.symbol ? spacing + symbolWidth : 0);
        double x = cap.center().x() - content / 2;
        if (key.symbol) {
            painter.setFont(symbolFont(1));
            painter.drawText(QRectF(x, cap.top(), symbolWidth, capHeight), Qt::AlignCenter, *key.symbol);
            x += symbolWidth + spacing;
        }
        painter.setFont(nameFont(1));
        painter.drawText(QRectF(x, cap.top(), nameWidth, capHeight), Qt::AlignCenter, key.name);
    }
}
