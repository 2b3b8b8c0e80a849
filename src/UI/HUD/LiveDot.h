#pragma once

#include <QColor>

class QPainter;
class QPointF;

// The pulsing 5 × 5 dot with its glow beside the waveform.
struct LiveDot
{
    QColor tint;
    bool reduceMotion = false;

    void paint(QPainter& painter, QPointF centre, double t) const;
    static double opacity(double t, bool reduceMotion);
};
