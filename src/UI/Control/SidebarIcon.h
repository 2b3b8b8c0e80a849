#pragma once

#include "UI/Control/SidebarGlyph.h"
#include "UI/Theme/ThemeColor.h"

#include <QPen>
#include <QWidget>

// A sidebar pictogram stroked at its size: the line width stays the same at every size.
class SidebarIcon final : public QWidget
{
    Q_OBJECT

public:
    SidebarIcon(SidebarGlyph glyph, double size, bool bold, QWidget* parent = nullptr);

    SidebarGlyph glyph() const { return m_glyph; }
    bool isBold() const { return m_bold; }
    void setBold(bool bold);
    void setColor(const ThemeColor& colour);
    ThemeColor color() const { return m_colour; }

    // 1.75 bold, else 1.5; round caps and joins.
    static QPen strokePen(bool bold, const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SidebarGlyph m_glyph;
    double m_size;
    bool m_bold;
    ThemeColor m_colour;
};
