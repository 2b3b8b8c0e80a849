#pragma once

#include "Engine/Vocabulary/CustomWord.h"

#include <QWidget>

class MirvaneButton;
class QMenu;
class ThemeLabel;

// One custom word of the dictionary list: a monogram tile, the spelling (with a badge when it is
// too short to boost), the ways it may be heard, and Edit and Delete, which show while the row
// is hovered. The list decides the hover state; the row reports the pointer entering and leaving.
class CustomWordRow : public QWidget
{
    Q_OBJECT

public:
    explicit CustomWordRow(const CustomWord& word, QWidget* parent = nullptr);

    const CustomWord& word() const { return m_word; }
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);

    QString monogramText() const;
    QString aliasLine() const;
    bool showsTooShortBadge() const;
    // The context menu's items: Edit, then Delete.
    QMenu* makeContextMenu();

Q_SIGNALS:
    void editRequested();
    void deleteRequested();
    void pointerEntered();
    void pointerLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CustomWord m_word;
    bool m_hovered = false;
    ThemeLabel* m_monogram = nullptr;
    ThemeLabel* m_aliases = nullptr;
    QWidget* m_badge = nullptr;
    MirvaneButton* m_edit = nullptr;
    MirvaneButton* m_delete = nullptr;
};
