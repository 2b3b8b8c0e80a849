/*
 * Wraps a plain-text editor so that typed and pasted text is checked against an optional length
 * before it goes in. Both paths ask fits() and drop the whole insertion when it says no. Edits are
 * reported through onChange, except while setText replaces the content. Focus changes open and
 * close one editing session with the coordinator.
 */
#include "UI/Day/DayViewTextView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/PanelFocusCoordinator.h"
#include "UI/Theme/ThemeFonts.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

DayViewTextView::DayViewTextView(const QString& placeholder, double size, QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFont(ThemeFonts::sans(size));
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(1);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, BubbleTheme::primaryText());
    palette.setColor(QPalette::PlaceholderText, BubbleTheme::tertiaryText());
    setPalette(palette);
    viewport()->setAutoFillBackground(false);
    // textChanged also fires for changes made by code, so the flag set in setText is what tells
    // the two apart.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText && onChange)
            onChange(toPlainText());
    });
}

void DayViewTextView::setText(const QString& text)
{
    // The signal is emitted during setPlainText, so the flag has to be raised before that call and
    // lowered after it.
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

void DayViewTextView::moveCaretToEnd()
{
    // textCursor() returns a copy; moving it has no effect on the editor until setTextCursor hands
    // it back.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}

bool DayViewTextView::fits(const QString& insertion) const
{
    // No limit means everything fits, and an empty insertion cannot lengthen the text.
    if (!characterLimit || insertion.isEmpty())
        return true;
    const QTextCursor cursor = textCursor();
    const qsizetype replaced = cursor.selectionEnd() - cursor.selectionStart();
    // Selected text is about to be replaced, so it does not count. With a limit of 10, 8
    // characters present and 3 selected, an insertion of 5 gives exactly 10 and fits, while 6 is
    // refused.
    return toPlainText().size() - replaced + insertion.size() <= *characterLimit;
}

void DayViewTextView::keyPressEvent(QKeyEvent* event)
{
    // Keys such as Backspace and the arrows carry no printable text, so they still work when the
    // limit is reached.
    if (!event->text().isEmpty() && event->text().at(0).isPrint() && !fits(event->text()))
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void DayViewTextView::insertFromMimeData(const QMimeData* source)
{
    // A paste that is too long is dropped rather than shortened.
    if (source->hasText() && !fits(source->text()))
        return;
    QPlainTextEdit::insertFromMimeData(source);
}

void DayViewTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // Only the first focus-in of a session reports a begin, so each begin is matched by one end.
    if (m_editing)
        return;
    m_editing = true;
    if (focusCoordinator)
        focusCoordinator->editorDidBegin();
}

void DayViewTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (!m_editing)
        return;
    m_editing = false;
    if (focusCoordinator)
        focusCoordinator->editorDidEnd();
}
