#pragma once

#include "UI/HUD/HUDPillLayout.h"

#include <QPointF>
#include <QRegion>
#include <QWidget>

#include <optional>

struct ConfettiBurst;

class Clock;
class HUDAnimationClock;
class HUDModel;
class MirvaneButton;
class PetSignals;

// The pill, painted for whatever the model says: the small resting capsule, or the glass
// capsule with its status slot, text and controls, laid out as a row at the top or bottom of
// the screen and as a column at a side; tooltips, the side bubble and the confetti.
class HUDView : public QWidget
{
    Q_OBJECT

public:
    HUDView(HUDModel& model, PetSignals& signals, Clock& clock, QWidget* parent = nullptr);
    ~HUDView() override;

    // Recomputes the layout from the model and reports the pill's and the buttons' frames.
    void relayout();
    const HUDPillLayout& currentLayout() const { return m_layout; }
    std::optional<QString> hoveredHelp() const { return m_hoveredHelp; }
    // The text bubble shown now (hover help, or the status text beside a side-docked pill).
    std::optional<QString> bubbleText() const;
    QRectF bubbleRect() const;
    // What the view paints on, for windows that cannot be translucent.
    QRegion drawnRegion() const;

    // The desktop's reduce-motion setting: still or slower variants, no sweep.
    void setReduceMotion(bool reduceMotion);
    // Whether the window's clear pixels let the desktop show through (a compositing manager
    // runs); when not, what the view draws is shaped to and painted opaque.
    void setBlends(bool blends);
    // One of the program's own windows is under the pill: the resting pill is not drawn then
    // (the active pill always is).
    void setSheltered(bool sheltered);
    // The resting pill kept out of sight by setSheltered().
    bool hidesRestingPill() const;
    // Whether the frame clock is ticking.
    bool isAnimating() const;
    // Jumps to the end of the running transitions and takes the confetti to now (for renders).
    void finishTransitions();

Q_SIGNALS:
    void stopClicked();
    void cancelClicked();
    void pillFrameChanged(const QRectF& pill);
    void controlFramesChanged(const QList<QRectF>& frames);
    void dragWillBegin();
    void dragEnded();
    void drawnRegionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHover(const QString& help, bool hovering);
    void tick();
    void updateClock();
    double wallTime() const;
    double transitionProgress(double started, double seconds) const;
    QRectF shownPill() const;
    ConfettiBurst confetti() const;
    QRectF confettiCanvas() const;
    void paintResting(QPainter& painter, const QRectF& pill) const;
    void paintGlass(QPainter& painter, const QRectF& pill) const;
    void paintSlot(QPainter& painter) const;
    void paintBubble(QPainter& painter) const;
    bool insidePill(QPointF point) const;

    HUDModel& m_model;
    PetSignals& m_signals;
    Clock& m_clock;
    HUDAnimationClock* m_frames = nullptr;
    MirvaneButton* m_stop = nullptr;
    MirvaneButton* m_cancel = nullptr;
    HUDPillLayout m_layout;
    std::optional<QString> m_hoveredHelp;
    bool m_reduceMotion = false;
    bool m_blends = true;
    bool m_sheltered = false;
    HUDPhase m_shownPhase;
    // The morph of the capsule from one size to the next.
    QRectF m_morphFrom;
    double m_morphStarted = -1e9;
    // The fade and shrink of `visible`.
    bool m_shownVisible = false;
    double m_visibilityStarted = -1e9;
    std::optional<QUuid> m_burst;
    double m_burstStarted = -1e9;
    // How far into the burst the frame is, read once per frame: the window's shape and the pieces
    // painted into it must agree, as without a compositor a pixel of the shape left unpainted is
    // black.
    double m_burstElapsed = 1e9;
    std::optional<QPointF> m_dragOffset;
};
