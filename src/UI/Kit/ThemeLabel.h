#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QLabel>

// A label whose text colour is a palette colour, resolved each time it is drawn so that it
// follows the appearance.
class ThemeLabel : public QLabel
{
    Q_OBJECT

public:
    ThemeLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent = nullptr);

    ThemeColor color() const { return m_colour; }
    void setColor(const ThemeColor& colour);
    // Lets the user select and copy the text with the mouse.
    void setSelectable(bool selectable);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_colour;
};
