#pragma once

#include "UI/HUD/HUDMode.h"
#include "UI/HUD/HUDPhase.h"

#include <QColor>

class QPainter;
class QPointF;

// The soft glow behind the status slot, coloured by the phase and the mode.
struct SlotGlowView
{
    HUDPhase phase = HUDPhase::hidden;
    HUDMode mode = HUDMode::dictation;
    double level = 0;

    void paint(QPainter& painter, QPointF centre) const;
    // Colour (with its opacity) of the glow; transparent when there is none.
    QColor color() const;
};
