/*
 * Draws the pill, its bubble and the confetti, and handles the two buttons and dragging. A change
 * of the model runs relayout(), which computes a new layout, notes the start times of transitions
 * and signals what changed. updateClock() then runs the frame clock only while something moves,
 * and each tick advances the confetti and asks for a repaint. Painting derives the transitions
 * from the start times, while drawnRegion() describes the shapes for the window's outline. The
 * constructor lays nothing out, so relayout() has to run before there is a pill to draw.
 */
#include "UI/HUD/HUDView.h"

#include "Platform/Foundation/Clock.h"
#include "UI/HUD/ConfettiBurst.h"
#include "UI/HUD/HUDAnimationClock.h"
#include "UI/HUD/HUDInk.h"
#include "UI/HUD/HUDModel.h"
#include "UI/HUD/HUDSideBubble.h"
#include "UI/HUD/LiveDot.h"
#include "UI/HUD/PetSignals.h"
#include "UI/HUD/PetView.h"
#include "UI/HUD/SlotGlowView.h"
#include "UI/HUD/SweepView.h"
#include "UI/HUD/TooltipBubble.h"
#include "UI/HUD/WaveformView.h"
#include "UI/HUD/WorkingDotsView.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace {

constexpr double morphSeconds = 0.34;
constexpr double visibilitySeconds = 0.36;
const QColor failureTint = QColor::fromRgbF(1, 0.43f, 0.36f);
const QColor emptyTint = QColor::fromRgbF(0.72f, 0.76f, 0.84f);
constexpr float restingGrey = 0.16f;
constexpr float restingOutlineOpacity = 0.9f;
const QColor restingFill = QColor::fromRgbF(restingGrey, restingGrey, restingGrey);
// The outline's white over the fill: the light a compositor shows at the pill's edge.
constexpr float restingEdgeGrey = restingOutlineOpacity + (1 - restingOutlineOpacity) * restingGrey;
// The grey works out as 0.9 + 0.1 × 0.16 = 0.916.
const QColor restingEdge = QColor::fromRgbF(restingEdgeGrey, restingEdgeGrey, restingEdgeGrey);

QColor withAlpha(QColor colour, double opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

QFont labelFont()
{
    QFont font = ThemeFonts::sans(11.5, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return font;
}

// Cubic: fast at first, then slowing, so half the time already gives 1 - 0.5³ = 0.875.
double easeOut(double p)
{
    return 1 - std::pow(1 - std::clamp(p, 0.0, 1.0), 3);
}

// The same phases that HUDPillLayout::compute() gives a cancel button; the two lists must agree.
bool isActive(HUDPhase phase)
{
    return phase == HUDPhase::listening || phase == HUDPhase::warmingUp || phase == HUDPhase::working;
}

} // namespace

// The shown phase and visibility start from the model, so the first relayout() doesn't take the
// existing state for a change.
HUDView::HUDView(HUDModel& model, PetSignals& signals, Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_signals(signals)
    , m_clock(clock)
    , m_frames(new HUDAnimationClock(this))
    , m_shownPhase(model.phase())
    , m_shownVisible(model.visible())
{
    setObjectName(QStringLiteral("hudView"));
    // Without tracking, move events come only while a button is held, and the open hand wouldn't
    // appear on hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleDescription(QStringLiteral("Drag to reposition"));

    m_stop = new MirvaneButton(MirvaneButtonVariant::hudIcon, MirvaneButtonSize::compact, this);
    m_stop->setObjectName(QStringLiteral("hudStop"));
    m_stop->setIcon(Pictograms::icon(PictogramFamily::overlay, QStringLiteral("stop.fill"), 9));
    m_cancel = new MirvaneButton(MirvaneButtonVariant::hudIcon, MirvaneButtonSize::compact, this);
    m_cancel->setObjectName(QStringLiteral("hudCancel"));
    m_cancel->setIcon(Pictograms::icon(PictogramFamily::overlay, QStringLiteral("xmark"), 9));
    for (MirvaneButton* button : {m_stop, m_cancel}) {
        button->setIconSize(QSize(12, 12));
        button->setFocusPolicy(Qt::NoFocus);
        // The buttons receive the pointer themselves, so their hover reaches this view only
        // through the filter.
        button->installEventFilter(this);
        button->hide();
    }
    connect(m_stop, &MirvaneButton::clicked, this, &HUDView::stopClicked);
    connect(m_cancel, &MirvaneButton::clicked, this, &HUDView::cancelClicked);
    connect(&m_model, &HUDModel::changed, this, &HUDView::relayout);
    connect(&m_signals, &PetSignals::levelChanged, this, [this] {
        if (m_model.phase() == HUDPhase::listening)
            update();
    });
    connect(m_frames, &HUDAnimationClock::ticked, this, &HUDView::tick);
}

HUDView::~HUDView() = default;

// Seconds since the start of 2001 in UTC, for the looping animations. Transitions use uptime()
// instead, since a wall clock can be set back.
double HUDView::wallTime() const
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return double(reference.msecsTo(m_clock.now())) / 1000.0;
}

// Runs from 0 to 1 and stays at 1. After 0.17 s a 0.34 s morph is at 0.5; with reduced motion it
// is cut to 0.22 s and already at about 0.77.
double HUDView::transitionProgress(double started, double seconds) const
{
    if (m_reduceMotion)
        seconds = std::min(seconds, 0.22);
    return std::clamp((m_clock.uptime() - started) / seconds, 0.0, 1.0);
}

void HUDView::setReduceMotion(bool reduceMotion)
{
    m_reduceMotion = reduceMotion;
    // The switch shortens running transitions and stops the confetti's ticks, so the clock may no
    // longer be needed.
    updateClock();
    update();
}

// Without blending, the resting pill gets an opaque underlay, the confetti is drawn solid and
// tick() paints at once.
void HUDView::setBlends(bool blends)
{
    if (m_blends == blends)
        return;
    m_blends = blends;
    update();
}

void HUDView::setSheltered(bool sheltered)
{
    if (m_sheltered == sheltered)
        return;
    m_sheltered = sheltered;
    // Sheltering changes neither the layout nor the pill's reported frame, only what is drawn.
    Q_EMIT drawnRegionChanged();
    update();
}

bool HUDView::hidesRestingPill() const
{
    return m_sheltered && m_model.phase() == HUDPhase::resting;
}

// Compares the new layout and model state with the last ones and starts or signals only what
// differs. The previous layout is copied first because m_layout is overwritten before the
// comparisons.
void HUDView::relayout()
{
    const HUDPillLayout previous = m_layout;
    m_layout = HUDPillLayout::compute(m_model, QFontMetricsF(labelFont()), size());

    const HUDPhase phase = m_model.phase();
    if (phase != m_shownPhase) {
        m_shownPhase = phase;
        // Sent on any change to an inactive phase, even when no buttons were up before, as from
        // resting to hidden.
        if (!isActive(phase))
            Q_EMIT controlFramesChanged({});
    }
    if (m_layout.pill != previous.pill) {
        m_morphFrom = previous.pill.isEmpty() ? m_layout.pill : shownPill();
        m_morphStarted = m_clock.uptime();
        // Reports the final frame straight away; listeners get no frames from the middle of a
        // morph.
        Q_EMIT pillFrameChanged(m_layout.pill);
    }
    if (m_model.visible() != m_shownVisible) {
        m_shownVisible = m_model.visible();
        m_visibilityStarted = m_clock.uptime();
    }
    // A celebration that differs from the current one starts the burst anew; the same one leaves
    // it running through other changes of the model. The accessible name follows it and is cleared
    // when it ends.
    if (m_model.celebration() != m_burst) {
        m_burst = m_model.celebration();
        if (m_burst) {
            m_burstStarted = m_clock.uptime();
            m_burstElapsed = 0;
        }
        setAccessibleName(!m_burst                        ? QString()
                : m_model.mode() == HUDMode::captureNotes ? QStringLiteral("Thought saved")
                                                          : QStringLiteral("Pasted"));
    }

    // Centres a button of its own preferred size in its cell, rounded to whole pixels. A hidden
    // button keeps its old geometry, as its cell is empty.
    const auto place = [](MirvaneButton* button, bool shown, const QRectF& slot, const QString& help) {
        button->setVisible(shown);
        button->setAccessibleName(help);
        if (shown) {
            const QSize hint = button->sizeHint();
            button->setGeometry(QRect(QPoint(int(std::lround(slot.center().x() - hint.width() / 2.0)),
                                          int(std::lround(slot.center().y() - hint.height() / 2.0))),
                hint));
        }
    };
    place(m_stop, m_layout.showsStop, m_layout.stopRect, HUDLabels::stopHelp(m_model.mode()));
    place(m_cancel, m_layout.showsCancel, m_layout.cancelRect, HUDLabels::cancelHelp(m_model.mode()));
    // A button that vanishes under the pointer must not leave its help bubble standing.
    if (!m_layout.showsStop && !m_layout.showsCancel && m_hoveredHelp)
        m_hoveredHelp.reset();
    // Signals the button stack when it appears, moves or changes size, and an empty list when it
    // goes away.
    if (m_layout.controlsRect != previous.controlsRect && !m_layout.controlsRect.isEmpty())
        Q_EMIT controlFramesChanged({m_layout.controlsRect});
    else if (m_layout.controlsRect.isEmpty() && !previous.controlsRect.isEmpty())
        Q_EMIT controlFramesChanged({});

    // Comes last because drawnRegion() reads the layout, the hovered help and the burst, all of
    // which may have changed above.
    Q_EMIT drawnRegionChanged();
    updateClock();
    update();
}

bool HUDView::isAnimating() const
{
    return m_frames->isRunning();
}

void HUDView::finishTransitions()
{
    // A start this far in the past makes transitionProgress() return 1. The confetti isn't ended,
    // only brought up to the present time.
    m_morphStarted = m_visibilityStarted = -1e9;
    m_burstElapsed = m_clock.uptime() - m_burstStarted;
    updateClock();
    update();
}

// A resting pill needs no frames once its transitions are over. An active one ticks for as long as
// it is visible, and when it is hidden the fade keeps the clock going until it is done. With
// reduced motion the confetti asks for no frames.
void HUDView::updateClock()
{
    const bool morphing = transitionProgress(m_morphStarted, morphSeconds) < 1;
    const bool fading = transitionProgress(m_visibilityStarted, visibilitySeconds) < 1;
    const bool bursting = m_burst && !m_reduceMotion && m_burstElapsed < ConfettiBurst::seconds;
    const bool moving = isActive(m_model.phase()) && m_model.visible();
    m_frames->setRunning(morphing || fading || bursting || moving);
}

void HUDView::tick()
{
    // The elapsed time must be advanced before updateClock(), which reads it to decide whether the
    // burst goes on. The old value tells whether the burst was still running at the last frame.
    const double previous = std::exchange(m_burstElapsed, m_clock.uptime() - m_burstStarted);
    updateClock();
    // The frame after the last one, however late, still takes the pieces off the shape.
    if (m_burst && previous < ConfettiBurst::seconds) {
        Q_EMIT drawnRegionChanged();
        // The pieces move: painted at once, they land on the shape just set, not a frame off it.
        if (!m_blends) {
            repaint();
            return;
        }
    }
    update();
}

ConfettiBurst HUDView::confetti() const
{
    return ConfettiBurst {.reduceMotion = m_reduceMotion, .solid = !m_blends};
}

// drawnRegion() and paintEvent() use this same canvas with the same stored m_burstElapsed, so the
// pieces painted match the region reported. Reading the clock separately in each would let them
// drift apart.
QRectF HUDView::confettiCanvas() const
{
    QRectF canvas(QPointF(), ConfettiBurst::canvasSize);
    canvas.moveCenter(QRectF(rect()).center());
    return canvas;
}

// Blends m_morphFrom into the layout's pill, position and size alike. Half way through the time, a
// width going from 40 to 112 stands at 40 + 72 × 0.875 = 103.
QRectF HUDView::shownPill() const
{
    const double p = easeOut(transitionProgress(m_morphStarted, morphSeconds));
    if (p >= 1 || m_morphFrom.isEmpty())
        return m_layout.pill;
    const auto lerp = [p](double a, double b) { return a + (b - a) * p; };
    const QRectF& a = m_morphFrom;
    const QRectF& b = m_layout.pill;
    return QRectF(
        lerp(a.left(), b.left()), lerp(a.top(), b.top()), lerp(a.width(), b.width()), lerp(a.height(), b.height()));
}

// At a side the column has no room for the label, so the bubble carries it and the help of a
// hovered button takes its place for a while. In a row the label is inside the pill and the bubble
// shows only help.
std::optional<QString> HUDView::bubbleText() const
{
    if (m_model.phase() == HUDPhase::hidden)
        return std::nullopt;
    if (isVertical(m_model.dockEdge()))
        return m_hoveredHelp ? m_hoveredHelp : m_layout.label;
    return m_hoveredHelp;
}

QRectF HUDView::bubbleRect() const
{
    const std::optional<QString> text = bubbleText();
    if (!text)
        return {};
    const QPointF centre = m_layout.pill.center();
    if (isVertical(m_model.dockEdge())) {
        const QSizeF size = HUDSideBubble {*text}.size();
        // The bubble lies towards the middle of the screen. At the left edge it spans 90 - 62 = 28
        // to 152 px right of the pill's centre, which leaves 8 px beside a pill 40 wide.
        const double dx = m_model.dockEdge() == HUDDockEdge::left ? 90 : -90;
        return QRectF(QPointF(centre.x() + dx - size.width() / 2, centre.y() - size.height() / 2), size);
    }
    const QSizeF size = TooltipBubble {*text}.size();
    // Below a pill docked at the top and above one at the bottom, so the bubble doesn't run off
    // the screen.
    const double dy = m_model.dockEdge() == HUDDockEdge::top ? 38 : -38;
    return QRectF(QPointF(centre.x() - size.width() / 2, centre.y() + dy - size.height() / 2), size);
}

// Joins the outlines of the pill, bubble and confetti. The pill counts with its final frame, not
// with shownPill(), so the region need not change on each frame of a morph.
QRegion HUDView::drawnRegion() const
{
    QRegion region;
    if (m_model.phase() != HUDPhase::hidden && !hidesRestingPill())
        region += QRegion(HUDInk::capsule(m_layout.pill).toFillPolygon().toPolygon());
    if (const QRectF bubble = bubbleRect(); !bubble.isEmpty()) {
        QPainterPath form;
        // The corner radius must match the one in HUDSideBubble::paint().
        if (isVertical(m_model.dockEdge()))
            form.addRoundedRect(bubble, 10, 10);
        else
            form = HUDInk::capsule(bubble);
        region += QRegion(form.toFillPolygon().toPolygon());
    }
    // Only the pieces themselves: a canvas-sized box would stand opaque over the target.
    if (m_burst)
        region += confetti().region(confettiCanvas(), m_burstElapsed);
    return region;
}

// Leaving clears the help only if it is still this button's, so a late leave from one button can't
// wipe the text the other has just set.
void HUDView::setHover(const QString& help, bool hovering)
{
    if (hovering)
        m_hoveredHelp = help;
    else if (m_hoveredHelp == help)
        m_hoveredHelp.reset();
    Q_EMIT drawnRegionChanged();
    update();
}

bool HUDView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stop || watched == m_cancel) {
        const QString help
            = watched == m_stop ? HUDLabels::stopHelp(m_model.mode()) : HUDLabels::cancelHelp(m_model.mode());
        if (event->type() == QEvent::Enter)
            setHover(help, true);
        else if (event->type() == QEvent::Leave)
            setHover(help, false);
    }
    // The events are only observed and then passed on, so the buttons keep their own hover
    // behaviour.
    return QWidget::eventFilter(watched, event);
}

bool HUDView::insidePill(QPointF point) const
{
    // The 4 px margin matches the window's input area, so a press taken just outside the pill
    // still drags it.
    return m_model.phase() != HUDPhase::hidden && m_layout.pill.adjusted(-4, -4, 4, 4).contains(point);
}

void HUDView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && insidePill(event->position())) {
        // The pointer's distance from the window's corner stays fixed for the whole drag. Pressed
        // at 900, 900 with the window at 800, 844 it is 100, 56; a pointer at 950, 900 then puts
        // the window at 850, 844.
        m_dragOffset = event->globalPosition() - QPointF(window()->pos());
        Q_EMIT dragWillBegin();
        return;
    }
    QWidget::mousePressEvent(event);
}

void HUDView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset) {
        const QPointF origin = event->globalPosition() - *m_dragOffset;
        window()->move(int(std::lround(origin.x())), int(std::lround(origin.y())));
        return;
    }
    setCursor(insidePill(event->position()) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void HUDView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragOffset) {
        // The offset doubles as the sign that a drag is on, so it is cleared before listeners hear
        // of the end.
        m_dragOffset.reset();
        Q_EMIT dragEnded();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Paints from back to front: the opaque underlay, the pill with its content, the bubble and the
// confetti.
void HUDView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HUDPhase phase = m_model.phase();

    // The same test as in drawnRegion(); if they differed, the pill would be painted outside the
    // reported region or leave a gap in it.
    const bool drawsPill = phase != HUDPhase::hidden && !hidesRestingPill();
    if (drawsPill && phase == HUDPhase::resting && !m_blends) {
        // Without a compositor each pixel of the shape shows as painted: the antialiased corners
        // would be black, so the whole shape first gets the colour of its edge.
        for (const QRect& band : QRegion(HUDInk::capsule(m_layout.pill).toFillPolygon().toPolygon()))
            painter.fillRect(band, restingEdge);
    }
    if (drawsPill) {
        // `visible` fades and shrinks the whole pill about its centre.
        const double p = easeOut(transitionProgress(m_visibilityStarted, visibilitySeconds));
        const double shown = m_model.visible() ? p : 1 - p;
        // Grows from 0.78 to full size; half shown gives 0.89.
        const double scale = 0.78 + 0.22 * shown;
        const QRectF pill = shownPill();
        painter.save();
        painter.setOpacity(shown);
        // Moving the centre to the origin and back makes the scaling work about the pill's middle
        // rather than the window's corner.
        painter.translate(pill.center());
        painter.scale(scale, scale);
        painter.translate(-pill.center());
        if (phase == HUDPhase::resting) {
            paintResting(painter, pill);
        } else {
            paintGlass(painter, pill);
            // The content comes in once the capsule has grown.
            const double morph = transitionProgress(m_morphStarted, morphSeconds);
            // Content stays clear until 35 % of the morph and is full at 80 %; at 57.5 % it is
            // half opaque. With reduced motion it comes with the pill.
            painter.setOpacity(shown * (m_reduceMotion ? 1.0 : std::clamp((morph - 0.35) / 0.45, 0.0, 1.0)));
            paintSlot(painter);
            if (m_layout.label && !m_layout.labelRect.isEmpty()) {
                painter.setFont(labelFont());
                painter.setPen(HUDInk::white(0.78));
                painter.drawText(m_layout.labelRect, Qt::AlignLeft | Qt::AlignVCenter, *m_layout.label);
            }
        }
        painter.restore();
        // After restore(), so the bubble neither fades nor scales with the pill.
        paintBubble(painter);
    }

    if (m_burst)
        confetti().paint(painter, confettiCanvas(), m_burstElapsed);
}

void HUDView::paintResting(QPainter& painter, const QRectF& pill) const
{
    const QPainterPath path = HUDInk::capsule(pill);
    painter.fillPath(path, restingFill);
    // A stroke lies half on each side of its path, so the 0.5 inset keeps the 1 px outline inside
    // the pill. paintGlass() does the same for its rim.
    painter.strokePath(
        HUDInk::capsule(pill.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(HUDInk::white(restingOutlineOpacity), 1));
}

void HUDView::paintGlass(QPainter& painter, const QRectF& pill) const
{
    const HUDPhase phase = m_model.phase();
    const QPainterPath path = HUDInk::capsule(pill);
    // The frosted material: a dark, slightly cool glass.
    painter.fillPath(path, QColor::fromRgbF(0.11f, 0.115f, 0.13f, HUDInk::materialOpacity));
    QLinearGradient sheen(pill.topLeft(), pill.bottomLeft());
    sheen.setColorAt(0, HUDInk::white(0.09));
    sheen.setColorAt(0.35, HUDInk::white(0.02));
    sheen.setColorAt(1, HUDInk::black(0.16));
    painter.fillPath(path, sheen);
    if (!m_reduceMotion && (phase == HUDPhase::warmingUp || phase == HUDPhase::working)) {
        painter.save();
        // Keeps the sweep inside the rounded ends.
        painter.setClipPath(path);
        SweepView {}.paint(painter, pill, wallTime());
        painter.restore();
    }

    const QPainterPath rim = HUDInk::capsule(pill.adjusted(0.5, 0.5, -0.5, -0.5));
    if (phase != HUDPhase::empty) {
        // A failure shows the plain rim even for notes, so that its own tint isn't mixed with
        // amber.
        const bool notes = m_model.mode() == HUDMode::captureNotes && phase != HUDPhase::failure;
        const QColor amber = Theme::amber.resolved(ThemeAppearance::dark);
        QLinearGradient gradient(pill.topLeft(), pill.bottomLeft());
        gradient.setColorAt(0, notes ? withAlpha(amber, 0.38) : HUDInk::white(0.3));
        gradient.setColorAt(1, notes ? withAlpha(amber, 0.08) : HUDInk::white(0.05));
        painter.strokePath(rim, QPen(QBrush(gradient), 1));
    }
    if (phase == HUDPhase::empty)
        painter.strokePath(rim, QPen(withAlpha(emptyTint, 0.45), 1));
    // Drawn over the white rim, whereas the empty phase has its tint alone.
    if (phase == HUDPhase::failure)
        painter.strokePath(rim, QPen(withAlpha(failureTint, 0.62), 1));
}

void HUDView::paintSlot(QPainter& painter) const
{
    const QRectF slot = m_layout.slot;
    // In a row `none` gives a slot 0 wide, so this also keeps the glow from being drawn without an
    // indicator.
    if (slot.isEmpty())
        return;
    const double level = m_signals.level();
    const double t = wallTime();
    const bool vertical = isVertical(m_model.dockEdge());
    // Painted first so that it lies behind the indicator.
    SlotGlowView {m_model.phase(), m_model.mode(), level}.paint(painter, slot.center());

    using S = HUDLabels::Slot;
    switch (HUDLabels::statusSlot(m_model)) {
    case S::failureSymbol: {
        // The symbol with a soft glow of its own tint.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(failureTint, 0.12));
        painter.drawEllipse(slot.center(), 8, 8);
        painter.restore();
        Pictograms::paint(
            painter, PictogramFamily::overlay, QStringLiteral("exclamationmark.triangle.fill"), slot, 13, failureTint);
        break;
    }
    case S::emptySymbol:
        Pictograms::paint(painter, PictogramFamily::overlay, QStringLiteral("waveform.slash"), slot, 12, emptyTint);
        break;
    case S::pet: {
        const QRectF canvas(slot.center() - QPointF(12, 10.5), QSizeF(24, 21));
        painter.save();
        // PetView gets only a size, so the origin is moved to the canvas corner for it.
        painter.translate(canvas.topLeft());
        PetView {HUDLabels::petMood(m_model.phase()), t, level}.draw(painter, canvas.size());
        painter.restore();
        break;
    }
    case S::waveform: {
        const QColor tint = HUDLabels::liveDotTint(m_model.mode());
        if (vertical) {
            // The dot above a 24 × 22 column of bars.
            const double top = slot.center().y() - (5 + 3 + 22) / 2.0;
            // A dot of 5, a gap of 3 and bars of 22 make a stack 30 high about the slot's centre;
            // the dot's centre is 2.5 below the top and the bars begin at 8.
            LiveDot {tint, m_reduceMotion}.paint(painter, QPointF(slot.center().x(), top + 2.5), t);
            WaveformView {level, m_reduceMotion, true}.paint(
                painter, QRectF(slot.center().x() - 12, top + 8, 24, 22), t);
        } else {
            const QRectF bars(slot.left(), slot.center().y() - 7.5, 28, 15);
            WaveformView {level, m_reduceMotion, false}.paint(painter, bars, t);
            // The dot's centre is 7.5 left of the bars, in the pill's 16 px left margin and so 8.5
            // from its edge. The slot itself has no room for it.
            LiveDot {tint, m_reduceMotion}.paint(painter, QPointF(bars.left() - 10 + 2.5, bars.center().y()), t);
        }
        break;
    }
    case S::workingDots: {
        const QSizeF size = vertical ? QSizeF(15, 24) : QSizeF(24, 15);
        const QRectF box(slot.center() - QPointF(size.width() / 2, size.height() / 2), size);
        WorkingDotsView {m_reduceMotion, vertical}.paint(painter, box, t);
        break;
    }
    case S::none:
        break;
    }
}

// Takes its frame from bubbleRect(), as drawnRegion() does, so the bubble painted fills the region
// reported for it.
void HUDView::paintBubble(QPainter& painter) const
{
    const std::optional<QString> text = bubbleText();
    if (!text)
        return;
    if (isVertical(m_model.dockEdge()))
        HUDSideBubble {*text}.paint(painter, bubbleRect());
    else
        TooltipBubble {*text}.paint(painter, bubbleRect());
}
