#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <optional>

class PanelFocusCoordinator;

// The panel's text field: one line, or wrapping lines where Return still commits. It reports
// the start and end of its editing to the focus coordinator, keeps to a character limit and
// calls back on change, commit (Return, and the end of editing with `commitsOnBlur`) and
// cancel (Esc, which also ends editing).
class DayTextField : public QPlainTextEdit
{
    Q_OBJECT

public:
    DayTextField(const QString& placeholder, double size, bool monospaced, Qt::Alignment alignment, bool wraps,
        QWidget* parent = nullptr);

    PanelFocusCoordinator* focusCoordinator = nullptr;
    std::function<void(const QString&)> onCommit;
    std::function<void(const QString&)> onChange;
    std::function<void()> onCancel;
    std::function<void()> onDeleteBackwardWhenEmpty;
    bool commitsOnBlur = false;
    std::optional<int> characterLimit;

    QString text() const { return toPlainText(); }
    // Replaces the text, caret at the end, without reporting a change: only edits reach `onChange`.
    void setText(const QString& text);
    void moveCaretToEnd();
    void setPlaceholder(const QString& placeholder, bool monospaced, double size);
    bool wraps() const { return m_wraps; }
    bool isEditing() const { return m_editing; }
    // Takes the keyboard and starts editing with the insertion point after the last character.
    void beginEditing();
    // Ends editing as losing the focus does; nothing when not editing.
    void endEditing();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void markBegan();
    void textDidChange();

    bool m_wraps = false;
    bool m_editing = false;
    bool m_applyingLimit = false;
    bool m_settingText = false;
};
