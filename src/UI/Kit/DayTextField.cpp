/*
 * Turns a plain text edit into a field that tracks an editing session and reports through
 * callbacks. Gaining the focus or beginEditing opens the session; Escape or losing the focus
 * closes it, and m_editing keeps each report to the coordinator from being repeated. Text changes
 * pass through textDidChange, which cuts to the limit before calling onChange. Two more flags mark
 * the field's own rewrites, so they are not taken for edits.
 */
#include "UI/Kit/DayTextField.h"

#include "Platform/Foundation/Text.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/PanelFocusCoordinator.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

DayTextField::DayTextField(
    const QString& placeholder, double size, bool monospaced, Qt::Alignment alignment, bool wraps, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_wraps(wraps)
{
    setFrameShape(QFrame::NoFrame);
    setFont(monospaced ? ThemeFonts::mono(size) : ThemeFonts::sans(size));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(wraps ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setWordWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document()->setDocumentMargin(0);
    // QPlainTextEdit has no alignment setter, so the alignment goes in through the document's
    // default option.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, BubbleTheme::primaryText());
    colours.setColor(QPalette::PlaceholderText, BubbleTheme::tertiaryText());
    colours.setColor(QPalette::Highlight, BubbleTheme::accentSoft());
    setPalette(colours);
    setPlaceholder(placeholder, monospaced, size);
    setAccessibleName(placeholder);
    connect(this, &QPlainTextEdit::textChanged, this, &DayTextField::textDidChange);
}

void DayTextField::setText(const QString& text)
{
    // textChanged fires inside setPlainText, so the flag must be up around the call. The character
    // limit still applies to this text.
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
    // As in a one-line field, typing after a refill goes on from the end.
    moveCaretToEnd();
}

void DayTextField::moveCaretToEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

void DayTextField::setPlaceholder(const QString& placeholder, bool monospaced, double size)
{
    Q_UNUSED(monospaced);
    Q_UNUSED(size);
    // The placeholder is drawn in the field's own font, in the faint text colour.
    setPlaceholderText(placeholder);
}

void DayTextField::beginEditing()
{
    setFocus(Qt::OtherFocusReason);
    // In an inactive window setFocus brings no focus event yet, so the session is opened here; if
    // focusInEvent has already done it, this does nothing.
    markBegan();
    moveCaretToEnd();
}

void DayTextField::endEditing()
{
    if (!m_editing)
        return;
    // Cleared before clearFocus(), whose focusOutEvent calls this method again and must find the
    // session closed, or the commit and the end would be reported twice.
    m_editing = false;
    if (hasFocus())
        clearFocus();
    if (commitsOnBlur && onCommit)
        onCommit(text());
    if (focusCoordinator)
        focusCoordinator->editorDidEnd();
}

void DayTextField::markBegan()
{
    if (m_editing)
        return;
    m_editing = true;
    if (focusCoordinator)
        focusCoordinator->editorDidBegin();
}

void DayTextField::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    markBegan();
}

void DayTextField::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A context menu borrows the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason)
        endEditing();
}

void DayTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Never a line break: Return commits and the field stays in editing.
        if (onCommit)
            onCommit(text());
        return;
    case Qt::Key_Escape:
        if (onCancel)
            onCancel();
        // With commitsOnBlur set, this also calls onCommit with the current text, after onCancel
        // has run.
        endEditing();
        return;
    case Qt::Key_Backspace:
        // The callback replaces the key just in an empty field; otherwise Backspace deletes as
        // usual.
        if (text().isEmpty() && onDeleteBackwardWhenEmpty) {
            onDeleteBackwardWhenEmpty();
            return;
        }
        break;
    default:
        break;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DayTextField::insertFromMimeData(const QMimeData* source)
{
    // Wrapping fields keep pasted line breaks, while a one-line field turns "a\nb" into "a b".
    if (m_wraps || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString line = source->text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    insertPlainText(line);
}

void DayTextField::textDidChange()
{
    // Cutting the text below fires textChanged again, and this return ends that inner call, so
    // onChange runs once, with the cut text.
    if (m_applyingLimit)
        return;
    QString current = text();
    if (characterLimit && Text::graphemeCount(current) > *characterLimit) {
        // The end is cut, wherever the edit was: with a limit of 3, typing X after the a of "abc"
        // gives "aXbc", then "aXb" with the caret at the end.
        current = Text::graphemePrefix(current, *characterLimit);
        m_applyingLimit = true;
        setPlainText(current);
        moveCaretToEnd();
        m_applyingLimit = false;
    }
    if (!m_settingText && onChange)
        onChange(current);
}
