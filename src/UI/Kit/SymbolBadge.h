#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QWidget>

// A symbol centred on a filled circle (or a rounded square when a corner radius is given):
// the decorative icon of a card; it takes no pointer and is hidden from accessibility.
class SymbolBadge final : public QWidget
{
    Q_OBJECT

public:
    SymbolBadge(const QString& symbol, double points, const ThemeColor& colour, double side, const ThemeColor& fill,
        QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColors(const ThemeColor& colour, const ThemeColor& fill);
    ThemeColor color() const { return m_colour; }
    ThemeColor fill() const { return m_fill; }
    // Zero: a circle.
    void setCornerRadius(double radius);
    void setBorder(const ThemeColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_points;
    ThemeColor m_colour;
    ThemeColor m_fill;
    ThemeColor m_border;
    double m_cornerRadius = 0;
};
