/*
 * Declares a card that shows one running block with a pulse dot, a title and two time labels.
 * Selection and editing leave through two callbacks that carry a block id. The card keeps its own
 * id, selection flag, track flag and progress between calls.
 */
#pragma once

#include "Engine/Day/DaySnapshot.h"
#include "UI/Kit/DayCard.h"

#include <QUuid>

#include <functional>
#include <optional>

class DayPulseDot;
class QLabel;

// One running block in the hero card when several run at once; a click selects it, a
// double-click edits it.
class DayRunningStrip : public DayCard
{
    Q_OBJECT

public:
    explicit DayRunningStrip(QWidget* parent = nullptr);

    // Both callbacks start empty, and calling an empty std::function throws, so test each one
    // before use.
    std::function<void(const QUuid&)> onSelect;
    std::function<void(const QUuid&)> onEdit;

    void configure(const DaySnapshot::Running& running, bool selected);
    void setSelected(bool selected);
    void tick(const DaySnapshot::Running& running);
    void setShowsTrack(bool shows);

    const std::optional<QUuid>& blockID() const { return m_blockID; }
    bool isSelected() const { return m_selected; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* elapsedLabel() const { return m_elapsedLabel; }
    QLabel* countdownLabel() const { return m_countdownLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // These child pointers have no default value, so the constructor has to set all four before an
    // accessor is used.
    DayPulseDot* m_dot;
    QLabel* m_titleLabel;
    QLabel* m_elapsedLabel;
    QLabel* m_countdownLabel;
    // Empty at first, so callers of blockID() must test it before dereferencing.
    std::optional<QUuid> m_blockID;
    bool m_selected = false;
    bool m_showsTrack = true;
    double m_progress = 0;
};
