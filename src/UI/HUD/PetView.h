#pragma once

#include "UI/HUD/HUDLabels.h"

#include <QColor>
#include <QSizeF>

class QPainter;

// One frame of the mascot: a pure function of its mood, the time and the level.
struct PetView
{
    HUDLabels::PetMood mood = HUDLabels::PetMood::listening;
    // Seconds since 2001-01-01.
    double t = 0;
    double level = 0;

    // Drawn with the canvas' top-left corner at the painter's origin.
    void draw(QPainter& painter, QSizeF size) const;

    // What one frame shows, for the views and their tests.
    bool blinks() const;
    bool showsHearingTicks() const { return mood == HUDLabels::PetMood::listening && level > 0.06; }
    double hearingTickOpacity() const;
    static double strokeWidth(double width);

private:
    void drawEars(QPainter& painter, double w, double h) const;
    void drawFace(QPainter& painter, double w, double h) const;
    void drawHearingTicks(QPainter& painter, double w, double h) const;
    void drawSweatDrop(QPainter& painter, double w, double h) const;
};
