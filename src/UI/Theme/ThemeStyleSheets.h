#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Qt's own menus and scroll bars dressed as the surface they open on; without them a dark
// panel shows light default menus with boxed arrows.
namespace ThemeStyleSheets {

struct MenuColors
{
    QColor fill;
    QColor text;
    QColor disabledText;
    QColor highlight;
    QColor border;
};

// Square corners: a popup cannot be translucent without a compositor, so the form it draws is
// its whole rectangle.
QString menu(const MenuColors& colours);
// A slim vertical and horizontal scroller with only a rounded thumb of `handle`.
QString scrollBars(const QColor& handle);

// The colours of the dark shelf (the notes panel and the Day views).
MenuColors shelfMenuColors();
// The control window's page colours, in the appearance `widget` is drawn in now.
MenuColors pageMenuColors(const QWidget& widget);

} // namespace ThemeStyleSheets
