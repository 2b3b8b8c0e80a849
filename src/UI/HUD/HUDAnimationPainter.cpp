/*
 * Computes and draws one frame of each pill animation. Small functions turn time, level and phase
 * into a fraction, an opacity or a colour, and the drawing functions map those onto the painter;
 * no state is kept between frames, so the caller supplies the time and decides when to repaint.
 * Each drawing function that changes painter settings wraps them in save and restore, so the calls
 * can come in any order. Apart from the confetti, sizes such as dot radii and bar widths are
 * fixed, and only the spacing follows the box.
 */
#include "UI/HUD/HUDAnimationPainter.h"

#include "UI/Theme/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace HUDAnimationPainter {

namespace {

constexpr double pi = std::numbers::pi;

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

} // namespace

double barFraction(int i, double t, double level, bool reduceMotion)
{
    // Swings between 0.1 and 1. Phase and speed both depend on i, so the bars do not move in step.
    const double m = reduceMotion ? 1.0 : 0.55 + 0.45 * std::sin(1.7 * i + (0.9 * i + 5.5) * t);
    // In silence the other term is 0.18, so this floor shows only while it is higher, and the bars
    // stir gently between 0.18 and 0.21.
    const double idleFloor = reduceMotion ? 0.18 : 0.16 + 0.05 * std::sin(2 * t + 1.7 * i);
    const double weight = 1 - 0.22 * std::abs(i - 2);
    return std::max(idleFloor, 0.18 + 0.82 * weight * m * level);
}

void waveform(QPainter& painter, const QRectF& box, double t, double level, bool reduceMotion, bool vertical)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double mainLength = vertical ? box.height() : box.width();
    const double crossLength = vertical ? box.width() : box.height();
    // Five bars of 2.5 take 12.5 and the rest is split into four gaps. A box 30 long gives a step
    // of 6.875, so the last bar starts at 27.5 and ends flush at 30.
    const double barStep = (mainLength - 12.5) * 0.25 + 2.5;
    // A louder voice makes the bars glow: a soft halo under them.
    const double glow = level * 0.3;
    for (int i = 0; i < 5; ++i) {
        const double length = crossLength * barFraction(i, t, level, reduceMotion);
        const QRectF bar = vertical
            ? QRectF(box.left() + (crossLength - length) / 2, box.top() + barStep * i, length, 2.5)
            : QRectF(box.left() + barStep * i, box.top() + (crossLength - length) / 2, 2.5, length);
        // Skips the halo up to a level of about 0.03, where it would be too faint to see.
        if (glow > 0.01) {
            QPainterPath halo;
            halo.addRoundedRect(bar.adjusted(-1.5, -1.5, 1.5, 1.5), 2.5, 2.5);
            painter.fillPath(halo, white(glow * 0.5));
        }
        QPainterPath path;
        path.addRoundedRect(bar, 1.25, 1.25);
        painter.fillPath(path, white(0.85));
    }
    painter.restore();
}

double dotOpacity(int i, double t, bool reduceMotion)
{
    if (reduceMotion)
        return 0.55 + 0.2 * std::sin(2 * t);
    return 0.35 + 0.65 * std::max(0.0, std::sin(2 * pi * t / 1.1 - 0.9 * i));
}

void workingDots(QPainter& painter, const QRectF& box, double t, bool reduceMotion, bool vertical)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double mainLength = vertical ? box.height() : box.width();
    const double crossLength = vertical ? box.width() : box.height();
    // Three dots of 4.8 take 14.4 and the rest makes two gaps. A box 24 long puts the centres at
    // 2.4, 12 and 21.6.
    const double gap = (mainLength - 14.4) * 0.5;
    for (int i = 0; i < 3; ++i) {
        const double along = i * (gap + 4.8) + 2.4;
        const QPointF centre = vertical ? QPointF(box.left() + crossLength / 2, box.top() + along)
                                        : QPointF(box.left() + along, box.top() + crossLength / 2);
        // Multiplies with the brush's own alpha, so a dot peaks at 0.9 rather than 1.
        painter.setOpacity(dotOpacity(i, t, reduceMotion));
        painter.setBrush(white(0.9));
        painter.drawEllipse(centre, 2.4, 2.4);
        painter.setOpacity(1);
    }
    painter.restore();
}

// Pulses between 0.55 and 1 once every 1.2 s.
double liveDotOpacity(double t, bool reduceMotion)
{
    return reduceMotion ? 1.0 : 0.55 + 0.45 * (0.5 + 0.5 * std::sin(2 * pi * t / 1.2));
}

void liveDot(QPainter& painter, QPointF centre, const QColor& tint, double t, bool reduceMotion)
{
    const double p = liveDotOpacity(t, reduceMotion);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor glow = tint;
    glow.setAlphaF(float(p * 0.6));
    QRadialGradient halo(centre, 5.5);
    // The halo is even out to 0.4 * 5.5 = 2.2, which the dot of radius 2.5 drawn later covers, so
    // only the fall-off shows around it.
    halo.setColorAt(0.4, glow);
    glow.setAlphaF(0);
    halo.setColorAt(1, glow);
    painter.setBrush(halo);
    painter.drawEllipse(centre, 5.5, 5.5);
    QColor fill = tint;
    fill.setAlphaF(float(p));
    painter.setBrush(fill);
    painter.drawEllipse(centre, 2.5, 2.5);
    painter.restore();
}

// Only listening reads the level: its opacity runs from 0.06 in silence to 0.24 at level 1.
// Capturing notes changes the hue while listening, warming up and working; empty and failure look
// the same in both modes.
QColor slotGlowColor(HUDPhase phase, HUDMode mode, double level)
{
    const QColor amber = Theme::amber.resolved(ThemeAppearance::dark);
    const bool notes = mode == HUDMode::captureNotes;
    QColor colour;
    double opacity = 0;
    switch (phase) {
    case HUDPhase::hidden:
    case HUDPhase::resting:
        return QColor(0, 0, 0, 0);
    case HUDPhase::listening:
        colour = notes ? amber : QColor::fromRgbF(1, 0.42f, 0.34f);
        opacity = 0.06 + 0.18 * level;
        break;
    case HUDPhase::warmingUp:
    case HUDPhase::working:
        colour = notes ? amber : QColor(Qt::white);
        opacity = 0.05;
        break;
    case HUDPhase::empty:
        colour = QColor::fromRgbF(0.72f, 0.76f, 0.84f);
        opacity = 0.10;
        break;
    case HUDPhase::failure:
        colour = QColor::fromRgbF(1, 0.43f, 0.36f);
        opacity = 0.16;
        break;
    }
    // Replaces whatever alpha the chosen colour had, so the opacity set in the switch is the final
    // one.
    colour.setAlphaF(float(opacity));
    return colour;
}

void slotGlow(QPainter& painter, QPointF centre, HUDPhase phase, HUDMode mode, double level)
{
    const QColor colour = slotGlowColor(phase, mode, level);
    // Hidden and resting give a transparent colour, and nothing is painted for them.
    if (colour.alpha() == 0)
        return;
    // A 24 pt circle blurred by 12: a radial fall-off over twice the radius.
    QRadialGradient gradient(centre, 24);
    gradient.setColorAt(0, colour);
    QColor clear = colour;
    clear.setAlphaF(0);
    gradient.setColorAt(1, clear);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, 24, 24);
    painter.restore();
}

void sweep(QPainter& painter, const QRectF& box, double t)
{
    // The band, 0.6 of the box wide, starts just outside the left edge. In a box 100 wide it
    // covers 30 to 90 at p = 0.5 and has left on the right by p = 0.89, which leaves about 0.2 s
    // of rest before the next pass.
    const double p = std::fmod(t, 1.8) / 1.8;
    const double w = box.width();
    const QRectF band(box.left() + (p * 1.8 - 0.6) * w, box.top(), 0.6 * w, box.height());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    gradient.setColorAt(0, white(0));
    gradient.setColorAt(0.5, white(0.1));
    gradient.setColorAt(1, white(0));
    // Only the filled area is clipped; the gradient keeps the coordinates of the whole band, so
    // the light does not shift or squeeze at the edges.
    painter.fillRect(band.intersected(box), gradient);
}

// Uses the same formulas as ConfettiBurst::pieces() but in a separate copy, so a change to one
// does not reach the other.
const QList<ConfettiPiece>& confettiPieces()
{
    static const QList<ConfettiPiece> pieces = [] {
        QList<ConfettiPiece> list;
        const ConfettiPiece::Kind kinds[] = {ConfettiPiece::Kind::rect, ConfettiPiece::Kind::rect,
            ConfettiPiece::Kind::square, ConfettiPiece::Kind::circle};
        for (int i = 0; i < 28; ++i) {
            ConfettiPiece piece;
            piece.kind = kinds[i % 4];
            switch (piece.kind) {
            case ConfettiPiece::Kind::circle:
                piece.size = QSizeF(i % 3 + 3, i % 3 + 3);
                break;
            case ConfettiPiece::Kind::square:
                piece.size = QSizeF(i % 4 + 3.5, i % 4 + 3.5);
                break;
            case ConfettiPiece::Kind::rect:
                piece.size = QSizeF(i % 4 + 3.5, (i % 3) * 0.4 + 1.6);
                break;
            }
            // Successive pieces are about 137.5 degrees apart, plus a small offset, which spreads
            // neighbours in the list all around the centre.
            piece.angle = i * 2.399963 + (i % 5) * 0.17;
            piece.distance = 28 + (17 * i % 31);
            piece.spin = ((i % 5) * 0.35 + 1.8) * (i % 2 == 1 ? -1 : 1);
            piece.delay = (i % 6) * 0.012;
            list << piece;
        }
        return list;
    }();
    return pieces;
}

const QList<QColor>& confettiColors()
{
    static const QList<QColor> colours {QColor::fromRgbF(1, 0.42f, 0.45f), QColor::fromRgbF(1, 0.72f, 0.28f),
        QColor::fromRgbF(0.45f, 0.85f, 0.58f), QColor::fromRgbF(0.45f, 0.72f, 1), QColor::fromRgbF(0.78f, 0.55f, 1),
        QColor::fromRgbF(1, 0.55f, 0.75f), QColor::fromRgbF(1, 0.92f, 0.4f)};
    return colours;
}

int confetti(QPainter& painter, const QRectF& canvas, double elapsed, bool reduceMotion)
{
    const double e = reduceMotion ? 0.441 : std::max(0.0, elapsed);
    const QPointF c = canvas.center();
    int drawn = 0;
    const QList<ConfettiPiece>& pieces = confettiPieces();
    for (int i = 0; i < pieces.size(); ++i) {
        const ConfettiPiece& piece = pieces[i];
        // Progress over the piece's own span, from its delay to the common end. For a delay of
        // 0.06 at e = 0.555 it is 0.495 / 0.99 = 0.5.
        double g = (e - piece.delay) / std::max(confettiSeconds - piece.delay, 0.001);
        if (std::isnan(g) || g < 0)
            continue;
        g = std::min(g, 1.0);
        if (g == 0)
            continue;
        const double k = 1 - std::pow(1 - g, 3);
        // Full until g = 0.55, then a straight fade: at g = 0.775 half is left.
        const double opacity = g < 0.55 ? 1.0 : 1 - (g - 0.55) / 0.45;
        if (opacity <= 0)
            continue;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        // The travel slows down with k while the drop grows with g squared, so a piece first
        // shoots outwards and then sinks, by 18 at the end. Moving before rotating keeps the path
        // independent of the spin.
        painter.translate(c.x() + std::cos(piece.angle) * piece.distance * k,
            c.y() + std::sin(piece.angle) * piece.distance * k + 18 * g * g);
        painter.rotate(piece.spin * k * 180 / pi);
        painter.setPen(Qt::NoPen);
        painter.setBrush(confettiColors()[i % 7]);
        const QSizeF size
            = piece.kind == ConfettiPiece::Kind::rect ? piece.size : QSizeF(piece.size.width(), piece.size.width());
        const QRectF shape(-size.width() / 2, -size.height() / 2, size.width(), size.height());
        if (piece.kind == ConfettiPiece::Kind::circle)
            painter.drawEllipse(shape);
        else
            painter.drawRect(shape);
        painter.restore();
        ++drawn;
    }
    return drawn;
}

} // namespace HUDAnimationPainter
