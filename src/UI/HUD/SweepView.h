#pragma once

class QPainter;
class QRectF;

// A band of light crossing the capsule every 1.8 s while the text is prepared.
struct SweepView
{
    void paint(QPainter& painter, const QRectF& box, double t) const;
};
