/*
 * Keeps a plain-text label's colour in step with the appearance by resolving it again before each
 * paint.
 */
#include "UI/Pages/ThemedLabel.h"

#include "UI/Theme/Theme.h"

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, ThemeColor colour, QWidget* parent)
    : QLabel(text, parent)
    , m_colour(colour)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    applyColour();
}

void ThemedLabel::setColour(ThemeColor colour)
{
    m_colour = colour;
    applyColour();
}

void ThemedLabel::paintEvent(QPaintEvent* event)
{
    // The appearance may have changed since the last paint; a changed palette paints again.
    applyColour();
    QLabel::paintEvent(event);
}

void ThemedLabel::applyColour()
{
    const QColor resolved = Theme::color(m_colour, this);
    // Setting a palette schedules another paint, so without this check the call from paintEvent
    // could keep the label repainting.
    if (palette().color(QPalette::WindowText) == resolved)
        return;
    QPalette changed = palette();
    changed.setColor(QPalette::WindowText, resolved);
    setPalette(changed);
}
