#pragma once

#include "UI/Bubble/BubblePanelTab.h"

#include <QWidget>

#include <functional>

class QPushButton;

// The header's Notes/Day switch. A click only reports the tab asked for: the owner decides
// and sets `selected`, which restyles both buttons.
class BubbleTabToggle : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleTabToggle(QWidget* parent = nullptr);

    std::function<void(BubblePanelTab)> onSelect;

    BubblePanelTab selected() const { return m_selected; }
    void setSelected(BubblePanelTab tab);
    QPushButton& notesButton() const { return *m_notesButton; }
    QPushButton& dayButton() const { return *m_dayButton; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The bar between the buttons is part of the switch: it never moves the panel.
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPushButton* makeButton(const QString& title, const QString& name, BubblePanelTab tab);
    void restyle();

    QPushButton* m_notesButton = nullptr;
    QPushButton* m_dayButton = nullptr;
    BubblePanelTab m_selected = BubblePanelTab::notes;
};
