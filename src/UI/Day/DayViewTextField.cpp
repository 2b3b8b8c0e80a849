/*
 * Turns the key and focus events of a line edit into callbacks for commit, change and cancel. A
 * focus-in opens an editing session and a focus-out closes it, with m_editing pairing the begin
 * and end calls to the coordinator. Callbacks and coordinator are optional and tested before use.
 */
#include "UI/Day/DayViewTextField.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/PanelFocusCoordinator.h"
#include "UI/Theme/ThemeFonts.h"

#include <QKeyEvent>

DayViewTextField::DayViewTextField(
    const QString& placeholder, double size, bool monospaced, Qt::Alignment alignment, QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setFont(monospaced ? ThemeFonts::mono(size) : ThemeFonts::sans(size));
    setAlignment(alignment);
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, BubbleTheme::primaryText());
    palette.setColor(QPalette::PlaceholderText, BubbleTheme::tertiaryText());
    palette.setColor(QPalette::Highlight, BubbleTheme::accentSoft());
    setPalette(palette);
    // textEdited fires for the user's edits but not for setText, so filling the field from code
    // does not call onChange.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (onChange)
            onChange(text);
    });
}

void DayViewTextField::setCharacterLimit(std::optional<int> limit)
{
    // Without a limit the field goes back to QLineEdit's default maximum of 32767.
    setMaxLength(limit.value_or(32767));
}

void DayViewTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onCommit)
            onCommit(text());
        // Return stops here and never reaches QLineEdit, so its returnPressed signal is not
        // emitted for this key.
        return;
    case Qt::Key_Escape:
        if (onCancel)
            onCancel();
        // The cancel handler may already have moved the focus. If not, clearing it leads to
        // focusOutEvent, which closes the session.
        if (hasFocus())
            clearFocus();
        return;
    case Qt::Key_Backspace:
        // With text present or no handler set, Backspace falls through to normal deletion.
        if (text().isEmpty() && onDeleteBackwardWhenEmpty) {
            onDeleteBackwardWhenEmpty();
            return;
        }
        break;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void DayViewTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // A repeated focus-in during a session must not report a second begin.
    if (m_editing)
        return;
    m_editing = true;
    if (focusCoordinator)
        focusCoordinator->editorDidBegin();
}

void DayViewTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!m_editing)
        return;
    // Cleared before the commit, so isEditing() is already false inside onCommit; the coordinator
    // hears of the end last.
    m_editing = false;
    if (commitsOnBlur && onCommit)
        onCommit(text());
    if (focusCoordinator)
        focusCoordinator->editorDidEnd();
}
