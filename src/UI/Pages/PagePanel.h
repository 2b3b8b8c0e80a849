#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QWidget>

// A rounded block of a page: a palette fill with a one-point stroke inside its edge.
class PagePanel : public QWidget
{
    Q_OBJECT

public:
    PagePanel(const ThemeColor& fill, const ThemeColor& stroke, double cornerRadius, QWidget* parent = nullptr);

    void setFill(const ThemeColor& fill);
    void setStroke(const ThemeColor& stroke, double width = 1);
    const ThemeColor& fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_fill;
    ThemeColor m_stroke;
    double m_strokeWidth = 1;
    double m_cornerRadius;
};
