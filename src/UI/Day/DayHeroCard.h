/*
 * A QWidget that takes its data from DaySnapshot values, through configure and tick, and hands
 * user choices back as DayAction values through one callback. The room it may use arrives
 * separately through setLayout. Labels, strips, buttons and layout results can be read through
 * const accessors, which return the card's own members and leave ownership unchanged.
 */
#pragma once

#include "Engine/Day/DaySnapshot.h"
#include "UI/Day/DayAction.h"
#include "UI/Kit/DayButton.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class DayPulseDot;
class DayRunningStrip;
class QLabel;
class QVariantAnimation;

// The summary of the selected day under the week strip: what runs now, what comes next, or how
// the day was planned or closed, with its countdown and buttons.
class DayHeroCard : public QWidget
{
    Q_OBJECT

public:
    struct Entry
    {
        QString title;
        DayButton::Style style;
        DayAction action;
    };

    explicit DayHeroCard(QWidget* parent = nullptr);

    // Empty until an owner assigns it. Calling an empty std::function throws, so a call has to
    // test it first.
    std::function<void(const DayAction&)> onAction;

    void configure(const DaySnapshot& snapshot);
    void tick(const DaySnapshot& snapshot);
    void setLayout(bool compact, double maxHeight);
    int preferredHeight() const;
    void pulseBorder();

    // How many running strips the budget leaves room for.
    int visibleStripCount() const;
    int borderFlashes() const { return m_borderFlashes; }
    // This is a reference to the member, so it follows later changes of selection and must not
    // outlive the card.
    const std::optional<QUuid>& selectedRunningID() const { return m_selectedRunningID; }
    const QList<DayRunningStrip*>& strips() const { return m_strips; }
    const QList<DayButton*>& buttons() const { return m_buttons; }
    QLabel* stateLabel() const { return m_stateLabel; }
    QLabel* rangeLabel() const { return m_rangeLabel; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* smallLabel() const { return m_smallLabel; }
    QLabel* bigLabel() const { return m_bigLabel; }
    QLabel* overflowLabel() const { return m_overflowLabel; }
    bool showsProgressTrack() const { return m_showsTrack; }
    double progress() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int stripHeight() const;
    void syncStrips();
    void refreshActions();
    void refreshStripSelection();
    void selectStrip(const QUuid& id);
    void updateTrackVisibility();
    void layoutContent();
    QColor restingBorder() const;

    // The widget pointers and m_flash have no default value, so the constructor has to set each
    // one before a method reads it.
    DayPulseDot* m_pulse;
    QLabel* m_stateLabel;
    QLabel* m_rangeLabel;
    QLabel* m_titleLabel;
    QLabel* m_smallLabel;
    QLabel* m_bigLabel;
    QLabel* m_overflowLabel;
    QList<DayRunningStrip*> m_strips;
    QList<DayButton*> m_buttons;
    bool m_compact = false;
    double m_maxHeight = 144;
    QList<DaySnapshot::Running> m_running;
    // An id rather than a pointer into m_strips, so it cannot dangle when a strip is deleted; an
    // empty optional stands for no selection.
    std::optional<QUuid> m_selectedRunningID;
    QList<Entry> m_restingActions;
    bool m_showsBig = true;
    bool m_showsTrack = false;
    double m_progress = 0;
    QColor m_border;
    QColor m_fill;
    QVariantAnimation* m_flash;
    int m_borderFlashes = 0;
};
