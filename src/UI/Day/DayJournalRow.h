/*
 * Declares a reusable row widget that keeps the id and kind of its entry but not the entry itself.
 * The text lives in the label, and beginEditing copies it from there into the field. Callers ask
 * preferredHeight for a width and then set the geometry.
 */
#pragma once

#include "Engine/Day/JournalEntry.h"
#include "UI/Day/DayAction.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DayTextField;
class PanelFocusCoordinator;
class QLabel;
class QMenu;

// One journal line; a click edits it in place, a right-click changes its kind or deletes it.
class DayJournalRow : public QWidget
{
    Q_OBJECT

public:
    explicit DayJournalRow(QWidget* parent = nullptr);

    // Called with the entry's id and the edited text; the text is empty when the user presses
    // backspace in an empty field.
    std::function<void(const QUuid&, const QString&)> onCommit;
    std::function<void(const DayAction&)> onAction;

    void configure(const JournalEntry& entry);
    void beginEditing();
    void endEditing();
    void setFocusCoordinator(PanelFocusCoordinator* coordinator);
    // None before the first configure.
    std::unique_ptr<QMenu> contextMenu() const;
    // The height the row needs at `width`.
    int preferredHeight(int width) const;

    bool isEditing() const { return m_editing; }
    const std::optional<QUuid>& entryID() const { return m_entryID; }
    QLabel* timeLabel() const { return m_timeLabel; }
    QLabel* glyphLabel() const { return m_glyphLabel; }
    QLabel* textLabel() const { return m_textLabel; }
    QLabel* blockChip() const { return m_blockChip; }
    DayTextField* editField() const { return m_editField; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int textHeight(int width) const;

    QLabel* m_timeLabel;
    QLabel* m_glyphLabel;
    QLabel* m_textLabel;
    QLabel* m_blockChip;
    DayTextField* m_editField;
    // Empty until the first configure; until then commits are not reported and there is no context
    // menu.
    std::optional<QUuid> m_entryID;
    // Kept only to tick the current kind in the context menu.
    JournalEntry::Kind m_kind = JournalEntry::Kind::note;
    bool m_editing = false;
};
