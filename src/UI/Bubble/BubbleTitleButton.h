#pragma once

#include <QWidget>

#include <functional>

// The header's title: the notes symbol on an accent square, "Notes", the note count and a
// chevron. A press opens the view options.
class BubbleTitleButton : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleTitleButton(QWidget* parent = nullptr);

    std::function<void()> onOpenMenu;

    int count() const { return m_count; }
    void setCount(int count);
    QString countText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    QFont countFont() const;

    int m_count = 0;
    bool m_hovering = false;
};
