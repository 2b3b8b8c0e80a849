/*
 * Strips a line edit of its frame, background and macOS focus ring, reports focus changes by
 * signal so that a surrounding shape can follow them, and checks its colours before each paint.
 */
#include "UI/Pages/PlainField.h"

#include "UI/Theme/Theme.h"

PlainField::PlainField(const QString& placeholder, const QFont& font, QWidget* parent)
    : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setFont(font);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColours();
}

void PlainField::paintEvent(QPaintEvent* event)
{
    applyColours();
    QLineEdit::paintEvent(event);
}

void PlainField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void PlainField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

void PlainField::applyColours()
{
    const QColor text = Theme::color(Theme::ink, this);
    const QColor placeholder = Theme::color(Theme::muted.at(0.8), this);
    // Setting a palette schedules another repaint, and this runs from paintEvent(); without the
    // early return the field would keep repainting itself.
    if (palette().color(QPalette::Text) == text && palette().color(QPalette::PlaceholderText) == placeholder)
        return;
    QPalette changed = palette();
    changed.setColor(QPalette::Base, Qt::transparent);
    changed.setColor(QPalette::Text, text);
    changed.setColor(QPalette::PlaceholderText, placeholder);
    setPalette(changed);
}
