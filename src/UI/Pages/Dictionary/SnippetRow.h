#pragma once

#include "Engine/Vocabulary/TextShortcut.h"

#include <QWidget>

class MirvaneButton;
class QMenu;

// One snippet of the dictionary's list: the phrase in quotation marks, an arrow and the text it
// becomes, with a delete button that shows while the row is hovered.
class SnippetRow : public QWidget
{
    Q_OBJECT

public:
    explicit SnippetRow(const TextShortcut& shortcut, QWidget* parent = nullptr);

    const TextShortcut& shortcut() const { return m_shortcut; }
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    QString phraseText() const;
    // The context menu: one destructive "Delete".
    QMenu* makeContextMenu();

Q_SIGNALS:
    void deleteRequested();
    void pointerEntered();
    void pointerLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TextShortcut m_shortcut;
    bool m_hovered = false;
    MirvaneButton* m_delete = nullptr;
};
