#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// What a family's drawing is handed: a painter already antialiased, with a round-capped pen of
// the family's stroke in the colour and no brush; it is restored after the drawing. The drawings
// take it apart in this order.
struct PictogramCanvas
{
    QPainter& painter;
    QRectF box;
    QPointF centre;
    double points;
    double stroke;
    QColor colour;
};

// One function per family: draws `name` and returns true, or returns false for a name the
// family does not have.
namespace PictogramDrawings {

bool overlay(const PictogramCanvas& canvas, const QString& name);
bool dictionary(const PictogramCanvas& canvas, const QString& name);
bool pages(const PictogramCanvas& canvas, const QString& name);
bool settings(const PictogramCanvas& canvas, const QString& name);
bool shelf(const PictogramCanvas& canvas, const QString& name);

} // namespace PictogramDrawings
