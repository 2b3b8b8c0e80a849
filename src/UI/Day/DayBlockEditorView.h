/*
 * Declares a form that takes a TimeBlock in through present and gives edits back as a Result, so
 * the caller's block is not changed through this interface. The owner is reached through
 * std::function members instead of signals. The block being edited is kept as an optional, which
 * is empty until one is stored, and the focus flag is held beside it as separate state.
 */
#pragma once

#include "Engine/Day/TimeBlock.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class DayButton;
class DayCard;
class DayTextField;
class PanelFocusCoordinator;
class QLabel;

// The sheet over the Day tab that edits one block's start, name, length and focus flag; it hands
// the checked values to its owner and never writes a store.
class DayBlockEditorView : public QWidget
{
    Q_OBJECT

public:
    struct Result
    {
        QUuid id;
        int start = 0;
        int duration = 30;
        QString title;
        bool isFocus = false;

        // Compares every field, so two results that differ only in isFocus are unequal.
        bool operator==(const Result&) const = default;
    };

    explicit DayBlockEditorView(QWidget* parent = nullptr);

    // These callbacks start empty, and calling an empty std::function throws
    // std::bad_function_call, so each needs a target or a test before it is called.
    std::function<void()> onCancel;
    std::function<void(const Result&)> onSave;
    std::function<void(const QUuid&)> onDelete;
    std::function<int(const QUuid&, int)> pushPreview;

    void present(const TimeBlock& block, const QString& dayLabel);
    void endEditing();
    void setFocusCoordinator(PanelFocusCoordinator* coordinator);
    // Save, or Return in a field.
    void commit();
    void toggleFocus();

    const std::optional<TimeBlock>& block() const { return m_block; }
    bool isFocus() const { return m_isFocus; }
    DayTextField* timeField() const { return m_timeField; }
    DayTextField* nameField() const { return m_nameField; }
    DayTextField* durationField() const { return m_durationField; }
    DayButton* focusButton() const { return m_focusButton; }
    DayButton* saveButton() const { return m_saveButton; }
    DayButton* deleteButton() const { return m_deleteButton; }
    QLabel* noteLabel() const { return m_noteLabel; }
    QLabel* dayLabel() const { return m_dayLabel; }
    DayCard* card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    // An empty optional stands for no start, so test it before filling Result::start, which is a
    // plain int and narrower than this qint64.
    std::optional<qint64> start() const;
    QString title() const;
    int duration() const;
    void refreshNote();
    void layoutCard();
    void cancel();

    DayCard* m_card;
    QLabel* m_titleLabel;
    QLabel* m_dayLabel;
    DayTextField* m_timeField;
    DayTextField* m_nameField;
    DayTextField* m_durationField;
    QLabel* m_unitLabel;
    DayButton* m_focusButton;
    QLabel* m_noteLabel;
    DayButton* m_deleteButton;
    DayButton* m_cancelButton;
    DayButton* m_saveButton;
    std::optional<TimeBlock> m_block;
    bool m_isFocus = false;
};
