#pragma once

#include <QLineEdit>

#include <functional>
#include <optional>

class PanelFocusCoordinator;

// The Day views' one-line field: Return commits, Escape cancels, and its editing borrows the
// panel's keyboard through the coordinator.
class DayViewTextField : public QLineEdit
{
    Q_OBJECT

public:
    DayViewTextField(
        const QString& placeholder, double size, bool monospaced, Qt::Alignment alignment, QWidget* parent = nullptr);

    // Not owned; the panel's coordinator outlives its fields.
    PanelFocusCoordinator* focusCoordinator = nullptr;
    std::function<void(const QString&)> onCommit;
    std::function<void(const QString&)> onChange;
    std::function<void()> onCancel;
    std::function<void()> onDeleteBackwardWhenEmpty;
    bool commitsOnBlur = false;

    // Longer text is cut to its first `limit` characters.
    void setCharacterLimit(std::optional<int> limit);
    bool isEditing() const { return m_editing; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_editing = false;
};
