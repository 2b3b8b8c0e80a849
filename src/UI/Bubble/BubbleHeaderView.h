#pragma once

#include "UI/Bubble/BubblePanelTab.h"
#include "UI/Bubble/BubbleWindowDrag.h"

#include <QWidget>

#include <functional>

class BubbleActionButton;
class BubbleTabToggle;
class BubbleTitleButton;

// The panel's 42 px header: the title button on the left, the Notes/Day switch (only while the
// Day tab is offered), put-away and close on the right. A press on the rest of the bar moves the panel.
class BubbleHeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleHeaderView(QWidget* parent = nullptr);

    std::function<void()> onClose;
    std::function<void()> onMinimize;
    std::function<void(QWidget*)> onOpenViewMenu;
    std::function<void(BubblePanelTab)> onSelectTab;

    void setNoteCount(int count);
    int noteCount() const { return m_noteCount; }
    BubblePanelTab currentTab() const { return m_currentTab; }
    void setCurrentTab(BubblePanelTab tab);
    bool showsTabs() const { return m_showsTabs; }
    void setShowsTabs(bool shows);
    BubbleTabToggle& tabToggle() const { return *m_tabToggle; }
    BubbleTitleButton& titleButton() const { return *m_titleButton; }
    BubbleActionButton& minimizeButton() const { return *m_minimizeButton; }
    BubbleActionButton& closeButton() const { return *m_closeButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutChildren();

    BubbleTitleButton* m_titleButton = nullptr;
    BubbleTabToggle* m_tabToggle = nullptr;
    BubbleActionButton* m_minimizeButton = nullptr;
    BubbleActionButton* m_closeButton = nullptr;
    int m_noteCount = 0;
    BubblePanelTab m_currentTab = BubblePanelTab::notes;
    bool m_showsTabs = false;
    bool m_pressed = false;
    BubbleWindowDrag m_drag;
};
