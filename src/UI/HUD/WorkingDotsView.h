#pragma once

class QPainter;
class QRectF;

// Three dots that pulse in turn while the text is being worked on.
struct WorkingDotsView
{
    bool reduceMotion = false;
    bool isVertical = false;

    void paint(QPainter& painter, const QRectF& box, double t) const;
    static double dotOpacity(int i, double t, bool reduceMotion);
};
