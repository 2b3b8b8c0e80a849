#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QPainterPath>
#include <QWidget>

// A rounded rectangle filled with a palette colour and stroked inside its edge: the frame of
// the home page's cards. Children are laid out on top.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    RoundedPanel(double radius, const ThemeColor& fill, const ThemeColor& border, QWidget* parent = nullptr);

    ThemeColor fill() const { return m_fill; }
    ThemeColor border() const { return m_border; }
    double borderWidth() const { return m_borderWidth; }
    void setFill(const ThemeColor& fill);
    // A second colour laid over the fill (a tint), clear by default.
    void setTint(const ThemeColor& tint);
    void setBorder(const ThemeColor& border, double width = 1);
    // The panel's rounded form in the coordinates of `descendant`, to clip a child's fill to it.
    QPainterPath shapeIn(const QWidget& descendant) const;
    // The nearest panel around `widget`; none when it stands in none.
    static const RoundedPanel* around(const QWidget& widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_radius;
    ThemeColor m_fill;
    ThemeColor m_tint;
    ThemeColor m_border;
    double m_borderWidth = 1;
};
