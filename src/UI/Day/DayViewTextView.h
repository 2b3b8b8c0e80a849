#pragma once

#include <QPlainTextEdit>

#include <functional>
#include <optional>

class PanelFocusCoordinator;

// The Day views' multi-line plain-text editor with a placeholder; a change that would pass the
// character limit is refused whole.
class DayViewTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    DayViewTextView(const QString& placeholder, double size, QWidget* parent = nullptr);

    PanelFocusCoordinator* focusCoordinator = nullptr;
    std::function<void(const QString&)> onChange;
    std::optional<int> characterLimit;

    QString text() const { return toPlainText(); }
    // Replaces the text without reporting a change.
    void setText(const QString& text);
    void moveCaretToEnd();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool fits(const QString& insertion) const;

    bool m_settingText = false;
    bool m_editing = false;
};
