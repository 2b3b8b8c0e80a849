#pragma once

#include "UI/Bubble/BubbleWindowDrag.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The round ball of a put-away shelf: the note count, or the running block's minutes when the
// day badge applies, or the notes symbol for an empty shelf. A click toggles the panel; a drag
// of more than 3 px moves the window.
class BubbleBallView : public QWidget
{
    Q_OBJECT

public:
    struct Badge
    {
        QString title;
        QString tooltip;
    };

    explicit BubbleBallView(QWidget* parent = nullptr);

    std::function<void()> onToggle;

    int count() const { return m_count; }
    void setCount(int count) { m_count = count; }
    const std::optional<Badge>& badge() const { return m_badge; }
    void setBadge(const std::optional<Badge>& badge) { m_badge = badge; }
    // Puts the count or the badge into the label, the tooltip and the accessible name.
    void refresh();

    const QString& labelText() const { return m_label; }
    int labelPointSize() const { return m_badge ? 12 : 15; }
    bool showsIcon() const { return m_label.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_count = 0;
    std::optional<Badge> m_badge;
    QString m_label;
    BubbleWindowDrag m_drag;
};
