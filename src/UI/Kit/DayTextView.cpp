/*
 * Checks key presses and pastes against a character limit before they change the text, so a
 * refused one leaves it untouched; text given to setText is not checked. Changes reach onChange
 * except while setText is running. Focus events open and close an editing session, which the
 * coordinator hears about once each way.
 */
#include "UI/Kit/DayTextView.h"

#include "Platform/Foundation/Text.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/PanelFocusCoordinator.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

DayTextView::DayTextView(const QString& placeholder, double size, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(ThemeFonts::sans(size));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(1);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, BubbleTheme::primaryText());
    colours.setColor(QPalette::PlaceholderText, BubbleTheme::tertiaryText());
    setPalette(colours);
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText && onChange)
            onChange(toPlainText());
    });
}

void DayTextView::setText(const QString& text)
{
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

void DayTextView::moveCaretToEnd()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

bool DayTextView::allowsReplacement(const QString& replacement) const
{
    // An empty replacement is a deletion and passes even when setText has left the text over the
    // limit.
    if (!characterLimit || replacement.isEmpty())
        return true;
    const QTextCursor cursor = textCursor();
    const int current = Text::graphemeCount(toPlainText());
    const int replaced = Text::graphemeCount(cursor.selectedText());
    // The selection will be replaced, so it is taken off first. With a limit of 10, 10 characters
    // present and 3 selected, inserting 3 fits, but 4 would make 11 and is refused.
    return current - replaced + Text::graphemeCount(replacement) <= *characterLimit;
}

void DayTextView::keyPressEvent(QKeyEvent* event)
{
    QString typed = event->text();
    // Return usually carries a carriage return, which is not printable, so it is mapped to the
    // line break it inserts and counted against the limit.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        typed = QStringLiteral("\n");
    // Keys without printable text, such as the arrows and Backspace, skip the check, so moving and
    // deleting still work at the limit.
    const bool inserts = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QStringLiteral("\n"));
    if (inserts && !allowsReplacement(typed))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void DayTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText() || !allowsReplacement(source->text()))
        return;
    // This replaces the selection, as the check above assumed.
    insertPlainText(source->text());
}

void DayTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // When the focus returns from a context menu the session is still open, so its start is not
    // reported again.
    if (m_editing)
        return;
    m_editing = true;
    if (focusCoordinator)
        focusCoordinator->editorDidBegin();
}

void DayTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (!m_editing || event->reason() == Qt::PopupFocusReason)
        return;
    m_editing = false;
    if (focusCoordinator)
        focusCoordinator->editorDidEnd();
}
