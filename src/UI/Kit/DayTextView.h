#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <optional>

class PanelFocusCoordinator;

// The panel's multi-line editor: plain text with a placeholder, reporting its editing to the
// focus coordinator. A change that would pass the character limit is refused whole.
class DayTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    DayTextView(const QString& placeholder, double size, QWidget* parent = nullptr);

    PanelFocusCoordinator* focusCoordinator = nullptr;
    std::function<void(const QString&)> onChange;
    std::optional<int> characterLimit;

    QString text() const { return toPlainText(); }
    // Replaces the text without reporting a change: only the user's edits reach `onChange`.
    void setText(const QString& text);
    void moveCaretToEnd();
    bool isEditing() const { return m_editing; }
    // Whether replacing the selection with `replacement` keeps to the limit.
    bool allowsReplacement(const QString& replacement) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_editing = false;
    bool m_settingText = false;
};
