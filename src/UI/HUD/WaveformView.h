#pragma once

class QPainter;
class QRectF;

// Five bars that follow the input level, drawn by the pill into its status slot. `t` is the
// wall-clock time in seconds since 2001-01-01.
struct WaveformView
{
    double level = 0;
    bool reduceMotion = false;
    bool isVertical = false;

    void paint(QPainter& painter, const QRectF& box, double t) const;
    // The fraction of the cross size bar `i` (0 … 4) takes.
    static double barFraction(int i, double t, double level, bool reduceMotion);
};
