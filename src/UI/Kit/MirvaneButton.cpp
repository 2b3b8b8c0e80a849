/*
 * Turns input events into a button state and paints the look that the style gives for it. Pointer,
 * focus, press and enabled changes all end in transition, which compares the current state with
 * the shown one and either jumps or starts the animation. The animation only moves m_progress from
 * 0 to 1; drawnLook mixes m_fromLook with the look of m_shownState by that amount, and paintEvent
 * draws the result. Size, label font and hit area come from the look of a default state, so they
 * stay put while the button animates.
 */
#include "UI/Kit/MirvaneButton.h"

#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int iconSpacing = 6;
constexpr int buttonShadowSteps = 6;

QPainterPath roundedPath(const QRectF& rect, double radius)
{
    QPainterPath path;
    // A radius above half the shorter side is cut down to that half: radius 13 on a shape 20 high
    // becomes 10.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

// A soft shadow around the shape: rings, each a little wider and fainter. It is kept off the
// shape itself so that translucent fills do not darken.
void paintShadow(QPainter& painter, const QRectF& shape, const MirvaneButtonLook& look, const QColor& colour)
{
    if (colour.alphaF() <= 0 || look.shadowRadius <= 0)
        return;
    painter.save();
    QPainterPath outside;
    // The clip reaches two radii out, well past the widest ring, which grows by only half a radius
    // per side. The bottom gets the offset as well because the rings are shifted down by it.
    outside.addRect(shape.adjusted(-2 * look.shadowRadius, -2 * look.shadowRadius, 2 * look.shadowRadius,
        2 * look.shadowRadius + look.shadowOffsetY));
    painter.setClipPath(outside.subtracted(roundedPath(shape, look.cornerRadius)));
    const QRectF base = shape.translated(0, look.shadowOffsetY);
    // The rings overlap, so the shadow is densest at the shape, where the narrow rings lie on top
    // of the wide ones, and thins out towards the edge.
    for (int step = buttonShadowSteps; step >= 1; --step) {
        const double spread = look.shadowRadius * step / buttonShadowSteps;
        QColor ring = colour;
        // The widest ring gets 2/6 * 1/6, about 0.06 of the colour's alpha, and the narrowest 2/6,
        // about 0.33.
        ring.setAlphaF(float(colour.alphaF() * 2.0 / buttonShadowSteps * (1.0 - double(step - 1) / buttonShadowSteps)));
        painter.fillPath(roundedPath(base.adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                             look.cornerRadius + spread / 2),
            ring);
    }
    painter.restore();
}

} // namespace

MirvaneButton::MirvaneButton(MirvaneButtonVariant variant, MirvaneButtonSize size, QWidget* parent)
    : QAbstractButton(parent)
    , m_style {variant, size}
    , m_animation(new QVariantAnimation(this))
{
    // Without tracking, move events arrive only while a mouse button is held, and hovering is
    // worked out from those events.
    setMouseTracking(true);
    // Keyboard focus only: a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toDouble();
        update();
    });
    // Qt changes the down flag before it emits these signals, so currentState already reads the
    // new value.
    connect(this, &QAbstractButton::pressed, this, &MirvaneButton::transition);
    connect(this, &QAbstractButton::released, this, &MirvaneButton::transition);
    m_shownState = currentState();
    m_fromLook = m_style.look(m_shownState);
}

MirvaneButton::MirvaneButton(const QString& text, MirvaneButtonVariant variant, MirvaneButtonSize size, QWidget* parent)
    : MirvaneButton(variant, size, parent)
{
    setText(text);
}

MirvaneButton::~MirvaneButton() = default;

void MirvaneButton::setButtonStyle(MirvaneButtonStyle style)
{
    m_style = style;
    // m_fromLook belongs to the old style, so a running transition is dropped instead of being
    // blended into the new one. With m_progress at 1, drawnLook ignores m_fromLook.
    m_animation->stop();
    m_progress = 1;
    m_shownState = currentState();
    updateGeometry();
    update();
}

void MirvaneButton::setReduceMotion(bool reduceMotion)
{
    m_reduceMotion = reduceMotion;
    // Switching the setting in either direction gives a duration of 0, so a running animation
    // stops and the button jumps to its new look.
    transition();
}

MirvaneButtonState MirvaneButton::currentState() const
{
    return {isEnabled(), m_hovering, hasFocus(), isDown(), m_reduceMotion};
}

void MirvaneButton::finishTransition()
{
    // Stopping the animation delivers no final value, so m_progress has to be set by hand.
    m_animation->stop();
    m_progress = 1;
    update();
}

MirvaneButtonLook MirvaneButton::drawnLook() const
{
    const MirvaneButtonLook target = m_style.look(m_shownState);
    return m_progress >= 1 ? target : MirvaneButtonLook::blend(m_fromLook, target, m_progress);
}

// A change in the middle of a transition starts from what is on screen: if the pointer leaves when
// the hover fade is half done, the way back begins at the half-blended look. When the state is
// unchanged the early return leaves a running animation alone.
void MirvaneButton::transition()
{
    const MirvaneButtonState next = currentState();
    if (next == m_shownState)
        return;
    // Must be taken before m_shownState and m_progress change, since drawnLook is computed from
    // both.
    const MirvaneButtonLook now = drawnLook();
    const double seconds = m_style.transitionSeconds(m_shownState, next);
    m_shownState = next;
    m_animation->stop();
    if (seconds <= 0) {
        m_progress = 1;
    } else {
        m_fromLook = now;
        m_progress = 0;
        // The animation takes whole milliseconds; 0.14 seconds becomes 140.
        m_animation->setDuration(int(std::lround(seconds * 1000)));
        m_animation->start();
    }
    update();
}

QFont MirvaneButton::labelFont() const
{
    const MirvaneButtonLook look = m_style.look({});
    return look.font ? ThemeFonts::sans(look.font->points, look.font->weight) : font();
}

// The minimums apply to the shape, and the margin is added afterwards on both sides. A regular
// icon button with a 16 by 16 icon and no text is raised to 34 by 34 and asks for 42 by 42.
QSize MirvaneButton::sizeHint() const
{
    const MirvaneButtonLook look = m_style.look({});
    const QFontMetricsF metrics(labelFont());
    double width = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    double height = text().isEmpty() ? 0 : metrics.height();
    if (!icon().isNull()) {
        width += iconSize().width() + (text().isEmpty() ? 0 : iconSpacing);
        height = std::max(height, double(iconSize().height()));
    }
    width = std::max(width + 2 * look.horizontalPadding, look.minimumWidth);
    height = std::max(height, look.minimumHeight);
    return QSize(int(std::ceil(width)) + 2 * outerMargin, int(std::ceil(height)) + 2 * outerMargin);
}

QRectF MirvaneButton::shapeRect() const
{
    return QRectF(rect()).adjusted(outerMargin, outerMargin, -outerMargin, -outerMargin);
}

bool MirvaneButton::hitButton(const QPoint& pos) const
{
    // The margin and the cut-off corners do not count as the button. The shape is tested without
    // its hover growth and lift, so the motion cannot move the edge under a resting pointer and
    // make the hover flicker.
    return roundedPath(shapeRect(), m_style.look({}).cornerRadius).contains(pos);
}

void MirvaneButton::mouseMoveEvent(QMouseEvent* event)
{
    setHovering(hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void MirvaneButton::leaveEvent(QEvent* event)
{
    // No move event follows once the pointer is outside, so the hover has to be cleared here.
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void MirvaneButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    transition();
}

void MirvaneButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    transition();
}

void MirvaneButton::changeEvent(QEvent* event)
{
    // The base class goes first because it releases a button that is disabled while held down;
    // transition then sees both changes at once.
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        transition();
}

void MirvaneButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    transition();
}

void MirvaneButton::paintEvent(QPaintEvent*)
{
    const MirvaneButtonLook look = drawnLook();
    const auto resolve = [this](const ThemeColor& colour) { return Theme::color(colour, this); };

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(look.opacity);
    const QRectF shape = shapeRect();
    const QPointF centre = shape.center();
    // The last call acts on the coordinates first: the centre moves to the origin, the shape is
    // scaled there and then moved back. The lift is therefore not scaled.
    painter.translate(centre.x(), centre.y() + look.offsetY);
    painter.scale(look.scale, look.scale);
    painter.translate(-centre.x(), -centre.y());

    paintShadow(painter, shape, look, resolve(look.shadow));
    const QPainterPath path = roundedPath(shape, look.cornerRadius);
    painter.fillPath(path, resolve(look.baseFill));
    painter.fillPath(path, resolve(look.hoverFill));
    // Stroked inside the shape.
    const double inset = look.borderWidth / 2;
    QPen pen(resolve(look.border), look.borderWidth);
    // The radius shrinks with the inset so that the outer edge of the stroke follows the fill's
    // corner: width 2 on radius 9 strokes a path of radius 8.
    painter.strokePath(roundedPath(shape.adjusted(inset, inset, -inset, -inset), look.cornerRadius - inset), pen);

    const QColor foreground = resolve(look.foreground);
    const QFont font = look.font ? ThemeFonts::sans(look.font->points, look.font->weight) : this->font();
    const QFontMetricsF metrics(font);
    const double textWidth = text().isEmpty() ? 0 : metrics.horizontalAdvance(text());
    const QSize iconExtent = icon().isNull() ? QSize() : iconSize();
    const double gap = (!text().isEmpty() && !icon().isNull()) ? iconSpacing : 0;
    double x = centre.x() - (iconExtent.width() + gap + textWidth) / 2;
    if (!icon().isNull()) {
        // The icon is drawn in the label colour, like a symbol.
        QPixmap tinted = icon().pixmap(iconExtent, devicePixelRatioF());
        QPainter tint(&tinted);
        // SourceIn keeps the icon's alpha and replaces its colours with the fill.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), foreground);
        tint.end();
        // The target is in widget units and the source in pixmap pixels, so at a ratio of 2 a 32
        // pixel pixmap fills 16 units.
        painter.drawPixmap(QRectF(QPointF(x, centre.y() - iconExtent.height() / 2.0), QSizeF(iconExtent)), tinted,
            QRectF(tinted.rect()));
        x += iconExtent.width() + gap;
    }
    if (!text().isEmpty()) {
        painter.setFont(font);
        painter.setPen(foreground);
        painter.drawText(
            QRectF(x, shape.top(), textWidth + 1, shape.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
}
