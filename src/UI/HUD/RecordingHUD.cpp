/*
 * Turns dictation states into what the pill shows, and keeps its window placed on a screen.
 * update() and the failure and empty results cancel the steps still scheduled, open a session
 * through beginSession() when there is something to show, set the phase and schedule what follows.
 * dismiss() ends a session, either in the resting pill or by parking the window. The panel reports
 * frames and moves back; these drive mouse passthrough, clamping, docking and the saved origin. A
 * null m_anchorScreen means that the next session must place the window and order it front.
 */
#include "UI/HUD/RecordingHUD.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Windows/Workspace.h"
#include "UI/HUD/HUDLabels.h"
#include "UI/HUD/HUDPanel.h"
#include "UI/HUD/HUDSettingsKeys.h"
#include "UI/HUD/HUDSoundEffect.h"
#include "UI/HUD/HUDSoundPlayer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

constexpr double startVolume = 0.55;
constexpr double rewardVolume = 0.7;

QString stateName(DictationState state)
{
    switch (state) {
    case DictationState::idle:
        return QStringLiteral("idle");
    case DictationState::recording:
        return QStringLiteral("recording");
    case DictationState::warmingUp:
        return QStringLiteral("warmingUp");
    case DictationState::transcribing:
        return QStringLiteral("transcribing");
    case DictationState::formatting:
        return QStringLiteral("formatting");
    case DictationState::inserting:
        return QStringLiteral("inserting");
    }
    return {};
}

// A screen that is no longer in the list gives "nil", like a null pointer.
QString screenIndex(QScreen* screen)
{
    const int index = screen ? int(QGuiApplication::screens().indexOf(screen)) : -1;
    return index < 0 ? QStringLiteral("nil") : QStringLiteral("#%1").arg(index);
}

} // namespace

RecordingHUD::RecordingHUD(Services services)
    : m_services(std::move(services))
    , m_self(std::make_shared<RecordingHUD*>(this))
{
}

// Delayed steps hold only a weak reference to m_self and test the pointer inside it, so one that
// fires after this does nothing.
RecordingHUD::~RecordingHUD()
{
    *m_self = nullptr;
    cancelPending();
    clearMoveObserver();
}

bool RecordingHUD::restingEnabled(const UserDefaults& defaults)
{
    return defaults.boolean(HUDSettingsKeys::restingEnabled).valueOr(true);
}

std::optional<QPointF> RecordingHUD::savedOrigin(const UserDefaults& defaults)
{
    const auto x = defaults.number(HUDSettingsKeys::originX);
    const auto y = defaults.number(HUDSettingsKeys::originY);
    // Half a saved pair counts as none.
    if (!x.isPresent() || !y.isPresent())
        return std::nullopt;
    return QPointF(x.value, y.value);
}

void RecordingHUD::saveOrigin(UserDefaults& defaults, QPointF origin)
{
    defaults.setNumber(HUDSettingsKeys::originX, origin.x());
    defaults.setNumber(HUDSettingsKeys::originY, origin.y());
}

QList<HUDPlacement::ScreenArea> RecordingHUD::screenAreas()
{
    // Kept in the order of QGuiApplication::screens(), because callers use an index into this list
    // to pick the QScreen there.
    QList<HUDPlacement::ScreenArea> areas;
    for (QScreen* screen : QGuiApplication::screens())
        areas << HUDPlacement::ScreenArea {QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
    return areas;
}

// MARK: phases

void RecordingHUD::update(DictationState state, HUDMode mode)
{
    // Read before it is overwritten: the start sound needs to know whether recording is new, and
    // idle needs to know whether inserting came just before.
    const DictationState previous = m_lastState;
    m_lastState = state;
    m_model.setMode(mode);
    cancelPending();
    // The hint answers one press in one state; its scheduled end was just cancelled.
    m_model.setBusyPressed(false);
    if (state != DictationState::recording)
        m_model.setTapToStop(false);

    switch (state) {
    case DictationState::recording:
        m_captureSaved = false;
        m_pasteFailed = false;
        m_signals.setLevel(0);
        // A repeated recording update plays no second sound.
        if (previous != DictationState::recording && HUDSoundSettings::isEnabled(m_services.defaults))
            m_services.sounds.play(HUDSoundSettings::startSound(m_services.defaults), startVolume);
        // Comes before setPhase() in each case, as beginSession() reads the old phase to choose
        // the style and the way the pill is shown.
        beginSession();
        setPhase(HUDPhase::listening, DictationState::recording);
        break;
    case DictationState::warmingUp:
        m_signals.setLevel(0);
        beginSession();
        setPhase(HUDPhase::warmingUp, DictationState::warmingUp);
        break;
    case DictationState::transcribing:
    case DictationState::formatting:
    case DictationState::inserting:
        m_signals.setLevel(0);
        beginSession();
        setPhase(HUDPhase::working, state);
        break;
    case DictationState::idle: {
        // Reading and clearing in one go lets each note affect one ending only.
        const bool pasteFailed = std::exchange(m_pasteFailed, false);
        const bool captureSaved = std::exchange(m_captureSaved, false);
        if (!m_panel)
            return;
        // Tested first, so a failed paste gets no reward even when the previous state was
        // inserting.
        if (pasteFailed) {
            showPasteFailedBeat();
        } else if (previous == DictationState::inserting || captureSaved) {
            // The working pill stays up at least 0.35 s before the celebration.
            const double elapsed = m_services.clock.uptime() - m_phaseStarted;
            // With the working phase 0.1 s old the step waits 0.25 s; from 0.35 s on the delay is
            // 0. The time counts from the start of the working phase, not from its last state.
            schedule(std::max(0.0, 0.35 - elapsed), [](RecordingHUD& hud) { hud.celebrateThenDismiss(); });
        } else {
            dismiss();
        }
        break;
    }
    }
}

void RecordingHUD::celebrateThenDismiss()
{
    if (HUDSoundSettings::isEnabled(m_services.defaults))
        m_services.sounds.play(HUDSoundSettings::rewardSound(m_services.defaults), rewardVolume);
    if (HUDVisualSettings::isConfettiEnabled(m_services.defaults)) {
        const QUuid burst = QUuid::createUuid();
        m_model.setCelebration(burst);
        std::weak_ptr<RecordingHUD*> self = m_self;
        // Posted outside m_pending, so a new session does not cancel the clearing. Comparing the
        // id leaves a newer burst alone if one has replaced this one by then.
        m_services.mainQueue.after(1.25, [self, burst] {
            if (auto hud = self.lock(); hud && *hud && (*hud)->m_model.celebration() == burst)
                (*hud)->m_model.setCelebration(std::nullopt);
        });
    }
    // Must follow setCelebration(), since dismiss() picks its delay by whether a burst is set.
    dismiss();
}

void RecordingHUD::showFailure(DictationFailure failure)
{
    // With the state at idle, late paste and capture notes are ignored, and an idle update that
    // follows does not count as coming from inserting.
    m_lastState = DictationState::idle;
    m_captureSaved = false;
    cancelPending();
    m_signals.setLevel(0);
    beginSession();
    m_model.setFailureMessage(HUDLabels::failureMessage(failure));
    setPhase(HUDPhase::failure, DictationState::idle);
    // Set here directly because the delayed show posted by beginSession() skips an idle state,
    // which is what m_lastState is now.
    m_model.setVisible(true);
    schedule(4.0, [](RecordingHUD& hud) { hud.dismiss(); });
}

void RecordingHUD::showEmptyResult()
{
    m_lastState = DictationState::idle;
    m_captureSaved = false;
    cancelPending();
    m_signals.setLevel(0);
    beginSession();
    m_model.setFailureMessage(std::nullopt);
    setPhase(HUDPhase::empty, DictationState::idle);
    m_model.setVisible(true);
    schedule(1.5, [](RecordingHUD& hud) { hud.dismiss(); });
}

// Shares the failure phase with showFailure() but carries no message and a shorter stay. It opens
// no session, since update() calls it while the panel still exists.
void RecordingHUD::showPasteFailedBeat()
{
    m_signals.setLevel(0);
    m_model.setFailureMessage(std::nullopt);
    setPhase(HUDPhase::failure, DictationState::idle);
    m_model.setVisible(true);
    schedule(2.2, [](RecordingHUD& hud) { hud.dismiss(); });
}

void RecordingHUD::notePasteFailed()
{
    // Outside a running dictation there is no ending left for the note to change; update()
    // consumes it at idle.
    if (m_model.mode() == HUDMode::dictation && m_lastState != DictationState::idle)
        m_pasteFailed = true;
}

void RecordingHUD::noteCaptureSaved()
{
    if (m_model.mode() == HUDMode::captureNotes && m_lastState != DictationState::idle && m_panel)
        m_captureSaved = true;
}

void RecordingHUD::noteBusyPress()
{
    // Other phases have no wait to hint at, so the press leaves the model and the timers
    // untouched.
    if (m_model.phase() != HUDPhase::working && m_model.phase() != HUDPhase::warmingUp)
        return;
    m_model.setBusyPressed(true);
    schedule(busyHintSeconds, [](RecordingHUD& hud) { hud.m_model.setBusyPressed(false); });
}

void RecordingHUD::noteTapToStop()
{
    if (m_lastState == DictationState::recording)
        m_model.setTapToStop(true);
}

void RecordingHUD::dismiss()
{
    if (restingEnabled(m_services.defaults)) {
        showResting();
        return;
    }
    m_model.setVisible(false);
    // park() clears the celebration, so with a burst set it waits the 1.25 s the burst is kept;
    // otherwise 0.45 s pass between hiding the content and removing the window.
    schedule(m_model.celebration() ? 1.25 : 0.45, [](RecordingHUD& hud) { hud.park(); });
}

void RecordingHUD::park()
{
    // Done before the window goes, so that no pending drag settle moves or saves a parked panel.
    clearMoveObserver();
    m_dragActive = false;
    m_pendingRestoreOrigin.reset();
    if (m_panel) {
        m_panel->setIgnoresMouse(true);
        m_panel->orderOut();
    }
    // Makes the next beginSession() choose a screen and place the panel afresh.
    m_anchorScreen = nullptr;
    m_model.setPhase(HUDPhase::hidden);
    m_model.setRaw(DictationState::idle);
    m_model.setFailureMessage(std::nullopt);
    m_model.setCelebration(std::nullopt);
    m_captureSaved = false;
    m_pasteFailed = false;
    m_signals.setLevel(0);
}

void RecordingHUD::showResting()
{
    if (!restingEnabled(m_services.defaults))
        return;
    HUDPanel& panel = ensurePanel();
    // An existing anchor is kept, so the pill rests on the screen where the session was shown
    // instead of following the pointer.
    if (!m_anchorScreen)
        m_anchorScreen = activeForOverlay();
    // Placed before the resting pill reports its frame, which then clamps it on its own screen.
    if (!panel.isOnScreen()) {
        position();
        m_observingMoves = true;
        orderFront();
    }
    setPhase(HUDPhase::resting, DictationState::idle);
    m_model.setFailureMessage(std::nullopt);
    m_captureSaved = false;
    m_pasteFailed = false;
    m_signals.setLevel(0);
    m_model.setVisible(true);
    // A frame reported while the panel was off screen left it ignoring the mouse; now that it is
    // shown, the check is made again.
    refreshMousePassthrough();
}

void RecordingHUD::prepare()
{
    // Creates the panel and lays it out ahead of the first session, even when the resting pill is
    // turned off.
    ensurePanel().layoutNow();
    if (restingEnabled(m_services.defaults) && m_lastState == DictationState::idle)
        showResting();
}

// Called for every active state, but places and orders the panel front only when there is no
// anchor yet. Later calls in the same session leave the position alone.
void RecordingHUD::beginSession()
{
    const bool wasAnchored = m_anchorScreen != nullptr;
    if (!wasAnchored) {
        m_anchorScreen = activeForOverlay();
        m_model.setStyle(currentHUDStyle(m_services.defaults));
    } else if (m_model.phase() == HUDPhase::resting) {
        // Leaving the resting pill starts a new session, so the style setting is read again;
        // between active phases it stays as it was.
        m_model.setStyle(currentHUDStyle(m_services.defaults));
    }
    // Must precede the visibility test, because creating the panel sets visible to false.
    ensurePanel();
    if (!m_model.visible()) {
        // A phase other than hidden means the panel has not been parked, for example while it is
        // going away, so the content can return at once.
        if (m_model.phase() != HUDPhase::hidden) {
            m_model.setVisible(true);
        } else {
            // Shown once the panel has been placed and ordered front below.
            std::weak_ptr<RecordingHUD*> self = m_self;
            m_services.mainQueue.post([self] {
                // The session may have ended before the queue got here; an idle state must not
                // bring the pill back.
                if (auto hud = self.lock(); hud && *hud && (*hud)->m_lastState != DictationState::idle)
                    (*hud)->m_model.setVisible(true);
            });
        }
    }
    if (!wasAnchored) {
        position();
        m_observingMoves = true;
        orderFront();
        // Needs the panel on screen, hence after orderFront().
        refreshMousePassthrough();
        logPanelState(QStringLiteral("shown"), m_lastState);
        std::weak_ptr<RecordingHUD*> self = m_self;
        m_services.mainQueue.after(0.4, [self] {
            // reset() may have destroyed the panel during the delay.
            if (auto hud = self.lock(); hud && *hud && (*hud)->m_panel)
                (*hud)->logPanelState(QStringLiteral("settled+0.4s"), (*hud)->m_lastState);
        });
    }
}

void RecordingHUD::setPhase(HUDPhase phase, DictationState raw)
{
    m_model.setRaw(raw);
    // The start time moves only when the phase changes. Transcribing, formatting and inserting all
    // share the working phase, so its age runs on across them.
    if (m_model.phase() != phase) {
        m_model.setPhase(phase);
        m_phaseStarted = m_services.clock.uptime();
    }
}

void RecordingHUD::schedule(double seconds, std::function<void(RecordingHUD&)> step)
{
    std::weak_ptr<RecordingHUD*> self = m_self;
    // Kept in m_pending so that the next state change can cancel it. Work that must outlive a
    // state change is posted to the queue directly instead.
    m_pending << m_services.mainQueue.after(seconds, [self, step = std::move(step)] {
        if (auto hud = self.lock(); hud && *hud)
            step(**hud);
    });
}

void RecordingHUD::cancelPending()
{
    for (WorkItem& item : m_pending)
        item.cancel();
    m_pending.clear();
}

// Goes further than park(): it destroys the panel, forgets that the user placed it and restores
// the mode and dock edge. The origin in the defaults stays, so position() can still return to it.
void RecordingHUD::reset()
{
    cancelPending();
    clearMoveObserver();
    m_dragActive = false;
    m_userPlaced = false;
    m_pendingRestoreOrigin.reset();
    if (m_panel) {
        m_panel->orderOut();
        m_panel.reset();
    }
    // An empty rectangle makes the new panel's first frame count as a first one, which is what
    // completes a restore.
    m_interactiveRect = QRectF();
    m_anchorScreen = nullptr;
    m_lastState = DictationState::idle;
    m_model.setPhase(HUDPhase::hidden);
    m_model.setVisible(false);
    m_model.setRaw(DictationState::idle);
    m_model.setMode(HUDMode::dictation);
    m_model.setFailureMessage(std::nullopt);
    m_model.setBusyPressed(false);
    m_model.setTapToStop(false);
    m_model.setDockEdge(HUDDockEdge::bottom);
    m_captureSaved = false;
    m_pasteFailed = false;
    m_signals.setLevel(0);
}

void RecordingHUD::handleScreensChanged()
{
    // The state, the mode and both notes are copied first because reset() clears them.
    const DictationState kept = m_lastState;
    const HUDMode mode = m_model.mode();
    // A failed paste must still end in the failure beat, not in the reward.
    const bool pasteFailed = m_pasteFailed;
    const bool captureSaved = m_captureSaved;
    reset();
    if (kept == DictationState::idle) {
        prepare();
        return;
    }
    update(kept, mode);
    // Put back after update(), which clears both notes when the state is recording.
    m_pasteFailed = pasteFailed;
    m_captureSaved = captureSaved;
}

void RecordingHUD::logPanelState(const QString& reason, DictationState state) const
{
    QString front = QStringLiteral("?");
    if (m_services.workspace) {
        if (auto app = m_services.workspace->frontmostApplication(); app && app->name && !app->name->isEmpty())
            front = *app->name;
    }
    const QRect frame = m_panel ? m_panel->geometry() : QRect();
    QScreen* panelScreen = m_panel ? m_panel->screen() : nullptr;
    // The native window handle can still be null for a widget that has not been shown, so it is
    // tested before use.
    const bool exposed = m_panel && m_panel->windowHandle() && m_panel->windowHandle()->isExposed();
    // Each arg() call fills the lowest-numbered markers left, so the calls must stay in the order
    // of the numbers.
    mlog(QStringLiteral("🪟 HUD[%1] state=%2 front=[%3] appActive=%4 screens=%5 anchor=%6 panelScreen=%7 "
                        "frame={{%8, %9}, {%10, %11}} level=25 visible=%12 onActiveSpace=true "
                        "occlusionVisible=%13 coll=273")
             .arg(reason, stateName(state), front,
                 QGuiApplication::applicationState() == Qt::ApplicationActive ? QStringLiteral("true")
                                                                              : QStringLiteral("false"))
             .arg(QGuiApplication::screens().size())
             .arg(screenIndex(m_anchorScreen), screenIndex(panelScreen))
             .arg(frame.x())
             .arg(frame.y())
             .arg(frame.width())
             .arg(frame.height())
             .arg(m_panel && m_panel->isOnScreen() ? QStringLiteral("true") : QStringLiteral("false"),
                 exposed ? QStringLiteral("true") : QStringLiteral("false")));
}

// MARK: panel and placement

HUDPanel& RecordingHUD::ensurePanel()
{
    if (m_panel)
        return *m_panel;
    m_panel = std::make_unique<HUDPanel>(m_model, m_signals, m_services.clock);
    HUDPanel* panel = m_panel.get();
    // With the panel as context the connections end with it, so a panel made after reset() starts
    // with its own set. The callback is tested at the click and may be set later than the panel.
    QObject::connect(panel, &HUDPanel::stopClicked, panel, [this] {
        if (onStop)
            onStop();
    });
    QObject::connect(panel, &HUDPanel::cancelClicked, panel, [this] {
        if (onCancel)
            onCancel();
    });
    QObject::connect(panel, &HUDPanel::pillFrameChanged, panel, [this](const QRectF& pill) { pillFrameChanged(pill); });
    QObject::connect(panel, &HUDPanel::dragWillBegin, panel, [this] { m_dragActive = true; });
    QObject::connect(panel, &HUDPanel::dragEnded, panel, [this] { dragEnded(); });
    QObject::connect(panel, &HUDPanel::moved, panel, [this] { panelMoved(); });
    // Starts the content hidden, so that the first session shows it only after the window has been
    // placed.
    m_model.setVisible(false);
    return *m_panel;
}

void RecordingHUD::orderFront()
{
    if (m_panel)
        m_panel->showWithoutActivating();
}

void RecordingHUD::pillFrameChanged(const QRectF& pill)
{
    const QRectF old = m_interactiveRect;
    m_interactiveRect = pill;
    // Runs before the early return, so that an empty pill also switches the mouse off.
    refreshMousePassthrough();
    if (pill.width() <= 1 || !m_panel)
        return;
    // The first real frame completes a restore. After that only a size change above 0.5 clamps
    // again: 100 to 100.4 is ignored, 100 to 101 is not.
    if (old.width() <= 1)
        finishRestore(pill);
    else if (std::abs(old.width() - pill.width()) > 0.5 || std::abs(old.height() - pill.height()) > 0.5)
        clampPanelToScreens();
}

void RecordingHUD::refreshMousePassthrough()
{
    // Without a real pill on screen the whole window lets the mouse through; otherwise it would
    // block what lies under its clear area.
    if (m_panel && m_panel->isOnScreen() && m_interactiveRect.width() > 1 && m_interactiveRect.height() > 1) {
        m_panel->setIgnoresMouse(false);
        m_panel->setInteractiveRect(m_interactiveRect);
    } else if (m_panel) {
        m_panel->setIgnoresMouse(true);
    }
}

std::optional<QRectF> RecordingHUD::clampRect() const
{
    std::optional<QRectF> pill;
    if (m_panel)
        pill = m_interactiveRect;
    return HUDPlacement::clampRect(pill, m_model.phase(), m_model.dockEdge());
}

void RecordingHUD::position()
{
    if (!m_panel)
        return;
    const QSizeF size = m_panel->size();
    m_pendingRestoreOrigin.reset();
    const QList<HUDPlacement::ScreenArea> screens = screenAreas();
    if (const auto origin = savedOrigin(m_services.defaults)) {
        // The window's centre decides the screen: origin (1800, 900) with size 400 × 200 gives
        // (2000, 1000), which is past the right edge of a 1920 wide screen at 0. If no screen
        // holds it, the default place below is used.
        const QPointF centre = *origin + QPointF(size.width() * 0.5, size.height() * 0.5);
        if (const auto index = HUDPlacement::screenAt(screens, centre)) {
            const QRectF visible = screens[*index].visible;
            // Set before clampRect() is called, as that reads the dock edge from the model.
            m_model.setDockEdge(HUDPlacement::dockEdge(QRectF(*origin, size), visible));
            // The pill's size is not known yet, so this clamp is provisional. The unclamped origin
            // is kept for finishRestore() to clamp again with the real frame.
            if (m_interactiveRect.width() <= 1)
                m_pendingRestoreOrigin = *origin;
            const QPointF placed = HUDPlacement::clampOrigin(*origin, size, clampRect(), visible);
            m_panel->moveTo(placed);
            // The saved place overrides the screen under the pointer that the caller had chosen.
            m_anchorScreen = QGuiApplication::screens().value(*index);
            m_userPlaced = true;
            return;
        }
    }
    QScreen* screen = m_anchorScreen ? m_anchorScreen.data() : activeForOverlay();
    if (!screen)
        return;
    m_model.setDockEdge(HUDDockEdge::bottom);
    const QRectF visible(screen->availableGeometry());
    m_panel->moveTo(HUDPlacement::clampOrigin(HUDPlacement::defaultOrigin(visible, size), size, clampRect(), visible));
}

void RecordingHUD::clampPanelToScreens()
{
    if (!m_panel)
        return;
    QScreen* screen = screenContaining();
    if (!screen)
        return;
    const QPointF current = m_panel->pos();
    const QPointF clamped
        = HUDPlacement::clampOrigin(current, m_panel->size(), clampRect(), QRectF(screen->availableGeometry()));
    // Moving only on a difference avoids needless move reports, each of which could restart the
    // settle timer.
    if (clamped != current)
        m_panel->moveTo(clamped);
    m_anchorScreen = screen;
    // Only a place the user chose is saved. Saving the default one would pin later sessions to
    // that screen.
    if (m_userPlaced)
        saveOrigin(m_services.defaults, clamped);
}

void RecordingHUD::finishRestore(const QRectF& pill)
{
    if (m_pendingRestoreOrigin && m_anchorScreen) {
        // Taken and cleared together, so the restore happens once.
        const QPointF origin = *std::exchange(m_pendingRestoreOrigin, std::nullopt);
        const auto rect = HUDPlacement::clampRect(pill, m_model.phase(), m_model.dockEdge());
        const QPointF clamped
            = HUDPlacement::clampOrigin(origin, m_panel->size(), rect, QRectF(m_anchorScreen->availableGeometry()));
        if (clamped != m_panel->pos())
            m_panel->moveTo(clamped);
        // Returns without saving, so a clamp made for this pill size does not replace the stored
        // origin.
        return;
    }
    m_pendingRestoreOrigin.reset();
    clampPanelToScreens();
}

// Tries the screen under the panel's centre, then the one Qt assigns to the panel, then the
// anchor, then the pointer's. Null is possible only when all of these fail.
QScreen* RecordingHUD::screenContaining() const
{
    if (m_panel) {
        const QPointF centre = QRectF(m_panel->geometry()).center();
        if (const auto index = HUDPlacement::screenAt(screenAreas(), centre))
            return QGuiApplication::screens().value(*index);
        if (QScreen* own = m_panel->screen())
            return own;
    }
    if (m_anchorScreen)
        return m_anchorScreen;
    return activeForOverlay();
}

QPointF RecordingHUD::pointer() const
{
    // A supplied pointer source takes the place of the real cursor.
    return m_services.pointer ? m_services.pointer() : QPointF(QCursor::pos());
}

QScreen* RecordingHUD::activeForOverlay() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (const auto index = HUDPlacement::screenAt(screenAreas(), pointer()))
        return screens.value(*index);
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return primary;
    return screens.isEmpty() ? nullptr : screens.first();
}

void RecordingHUD::panelMoved()
{
    // Observation starts after position(), so the move that places a new panel is not treated as a
    // later one.
    if (!m_panel || !m_observingMoves)
        return;
    if (QScreen* screen = m_panel->screen())
        m_anchorScreen = screen;
    // Moves made by the program leave this flag alone; only those during a drag claim the place
    // for the user.
    if (m_dragActive)
        m_userPlaced = true;
    if (m_userPlaced) {
        m_dragSettle.cancel();
        std::weak_ptr<RecordingHUD*> self = m_self;
        // Restarted by each move, so it fires 0.25 s after the last: moves at 0, 0.1 and 0.2 s
        // settle at 0.45 s. It is held apart from m_pending, so a state change does not cancel it.
        m_dragSettle = m_services.mainQueue.after(0.25, [self] {
            if (auto hud = self.lock(); hud && *hud)
                (*hud)->dragSettled();
        });
    }
}

void RecordingHUD::redock()
{
    // Uses m_panel without a test; both callers have checked it.
    if (QScreen* screen = screenContaining())
        m_model.setDockEdge(HUDPlacement::dockEdge(QRectF(m_panel->geometry()), QRectF(screen->availableGeometry())));
}

void RecordingHUD::dragSettled()
{
    if (!m_panel)
        return;
    m_dragActive = false;
    // Docking comes before clamping because the clamp rectangle depends on the dock edge.
    redock();
    clampPanelToScreens();
}

void RecordingHUD::dragEnded()
{
    // Without a move by the user the pill keeps its default place, and nothing is docked or saved.
    if (!m_panel || !m_userPlaced)
        return;
    redock();
    clampPanelToScreens();
}

void RecordingHUD::clearMoveObserver()
{
    // Also stops a settle that is still waiting, so it cannot act on a panel that has been parked
    // or reset.
    m_observingMoves = false;
    m_dragSettle.cancel();
    m_dragSettle = WorkItem();
}

std::optional<HUDRecoveryAnchor> RecordingHUD::recoveryAnchor() const
{
    if (!m_panel || m_interactiveRect.width() <= 1 || m_interactiveRect.height() <= 1)
        return std::nullopt;
    // The pill's frame is relative to the window: (20, 10) in a panel at (500, 900) becomes (520,
    // 910) on the desktop.
    const QRectF rect = m_interactiveRect.translated(m_panel->pos());
    QScreen* screen = screenContaining();
    if (!screen)
        return std::nullopt;
    return HUDRecoveryAnchor {rect, m_model.dockEdge(), QRectF(screen->availableGeometry())};
}
