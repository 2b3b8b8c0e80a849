#pragma once

#include <QList>
#include <QWidget>

class MirvaneButton;
class QBoxLayout;
class QMenu;

// A row of the dictionary's lists. The list decides the hover state, and the row reports the
// pointer entering and leaving; a hovered row is tinted and shows its buttons. Its context menu
// offers the row's actions.
class DictionaryRow : public QWidget
{
    Q_OBJECT

public:
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    QMenu* makeContextMenu();

Q_SIGNALS:
    void deleteRequested();
    void pointerEntered();
    void pointerLeft();

protected:
    explicit DictionaryRow(QWidget* parent);

    // Adds a button that shows only while the row is hovered, keeping its place when hidden.
    void addHoverButton(QBoxLayout& layout, MirvaneButton* button);
    virtual void addMenuActions(QMenu& menu) = 0;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hovered = false;
    QList<MirvaneButton*> m_hoverButtons;
};
