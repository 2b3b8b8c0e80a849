/*
 * Tries the supported editor types on the application's focused widget in turn; with no focus, or
 * another kind of widget, the casts give null and the result is none.
 */
#include "App/FocusedWidgetText.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

std::optional<QString> FocusedWidgetText::text() const
{
    QWidget* focused = QApplication::focusWidget();
    if (const auto* line = qobject_cast<QLineEdit*>(focused))
        return line->text();
    if (const auto* plain = qobject_cast<QPlainTextEdit*>(focused))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<QTextEdit*>(focused))
        return rich->toPlainText();
    return std::nullopt;
}
