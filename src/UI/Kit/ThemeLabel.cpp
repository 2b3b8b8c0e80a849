/*
 * Keeps a theme colour and writes its resolved value into the label's own palette just before
 * QLabel draws the text, so a repaint is enough to follow a new colour.
 */
#include "UI/Kit/ThemeLabel.h"

#include "UI/Theme/Theme.h"

ThemeLabel::ThemeLabel(const QString& text, const QFont& font, const ThemeColor& colour, QWidget* parent)
    : QLabel(text, parent)
    , m_colour(colour)
{
    setFont(font);
    // Markup in the text is shown literally.
    setTextFormat(Qt::PlainText);
    // Inside a button the inherited role would be the button text of the plain palette.
    setForegroundRole(QPalette::WindowText);
}

void ThemeLabel::setColor(const ThemeColor& colour)
{
    m_colour = colour;
    update();
}

void ThemeLabel::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void ThemeLabel::paintEvent(QPaintEvent* event)
{
    const QColor resolved = Theme::color(m_colour, this);
    // Setting a palette sends a change event and can request another repaint, so it happens only
    // when the colour differs.
    if (palette().color(QPalette::WindowText) != resolved) {
        QPalette shown = palette();
        shown.setColor(QPalette::WindowText, resolved);
        shown.setColor(QPalette::Text, resolved);
        setPalette(shown);
    }
    QLabel::paintEvent(event);
}
