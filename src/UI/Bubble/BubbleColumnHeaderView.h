#pragma once

#include <QWidget>

// A board column's header: its name in capitals and its note count; coloured while a dragged
// card would land in its column.
class BubbleColumnHeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit BubbleColumnHeaderView(QWidget* parent = nullptr);

    void configure(const QString& title, int count);
    const QString& title() const { return m_title; }
    int count() const { return m_count; }
    bool isDropTarget() const { return m_dropTarget; }
    void setDropTarget(bool target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    int m_count = 0;
    bool m_dropTarget = false;
};
