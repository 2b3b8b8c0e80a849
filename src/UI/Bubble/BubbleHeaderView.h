#pragma once

#include "UI/Bubble/BubbleWindowDrag.h"

#include <QWidget>

#include <functional>

class BubbleActionButton;
class BubbleTitleButton;

// The panel's 42 px header: the title button on the left, put-away and close on the right.
// A press on the rest of the bar moves the panel.
class BubbleHeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleHeaderView(QWidget* parent = nullptr);

    std::function<void()> onClose;
    std::function<void()> onMinimize;
    std::function<void(QWidget*)> onOpenViewMenu;

    void setNoteCount(int count);
    int noteCount() const { return m_noteCount; }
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
    BubbleActionButton* m_minimizeButton = nullptr;
    BubbleActionButton* m_closeButton = nullptr;
    int m_noteCount = 0;
    BubbleWindowDrag m_drag;
};
