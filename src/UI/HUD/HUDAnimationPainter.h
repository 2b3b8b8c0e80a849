#pragma once

#include "UI/HUD/HUDMode.h"
#include "UI/HUD/HUDPhase.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The moving pieces of the pill, each a pure function of the wall-clock time `t` (seconds
// since 2001-01-01), the level and the reduce-motion switch, drawn into `box`.
namespace HUDAnimationPainter {

// Five bars that follow the level.
void waveform(QPainter& painter, const QRectF& box, double t, double level, bool reduceMotion, bool vertical);
// The fraction of the cross size bar `i` (0 … 4) takes.
double barFraction(int i, double t, double level, bool reduceMotion);
// Three dots pulsing in turn.
void workingDots(QPainter& painter, const QRectF& box, double t, bool reduceMotion, bool vertical);
double dotOpacity(int i, double t, bool reduceMotion);
// The pulsing 5 × 5 dot with its glow, centred on `centre`.
void liveDot(QPainter& painter, QPointF centre, const QColor& tint, double t, bool reduceMotion);
double liveDotOpacity(double t, bool reduceMotion);
// The soft glow behind the status slot.
void slotGlow(QPainter& painter, QPointF centre, HUDPhase phase, HUDMode mode, double level);
// Colour (with its opacity) of the glow; transparent when there is none.
QColor slotGlowColor(HUDPhase phase, HUDMode mode, double level);
// A band of light crossing `box` every 1.8 s.
void sweep(QPainter& painter, const QRectF& box, double t);

// The burst of 28 pieces over a 200 × 120 canvas, over after 1.05 s.
struct ConfettiPiece
{
    enum class Kind { rect, square, circle };
    double angle = 0;
    double distance = 0;
    QSizeF size;
    double spin = 0;
    double delay = 0;
    Kind kind = Kind::rect;
};
inline constexpr double confettiSeconds = 1.05;
inline constexpr QSizeF confettiCanvas {200, 120};
const QList<ConfettiPiece>& confettiPieces();
const QList<QColor>& confettiColors();
// Draws the burst `elapsed` seconds after it started; returns how many pieces were drawn.
int confetti(QPainter& painter, const QRectF& canvas, double elapsed, bool reduceMotion);

} // namespace HUDAnimationPainter
