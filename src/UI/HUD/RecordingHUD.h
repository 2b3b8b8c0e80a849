#pragma once

#include "Engine/DictationDestination.h"
#include "Engine/DictationFailure.h"
#include "Engine/DictationState.h"
#include "Platform/Foundation/WorkItem.h"
#include "UI/HUD/HUDModel.h"
#include "UI/HUD/HUDPlacement.h"
#include "UI/HUD/HUDRecoveryAnchor.h"
#include "UI/HUD/PetSignals.h"

#include <QPointer>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class HUDPanel;
class HUDSoundPlayer;
class MainQueue;
class QScreen;
class UserDefaults;
class Workspace;

// The floating recording indicator: maps the coordinator's states onto the pill's phases,
// times the beats between them, plays the start and reward sounds, starts the confetti and
// otherwise keeps a small resting pill on screen. It also places, docks and clamps its panel
// and remembers where the user dragged it. The composition root calls it from the
// coordinator's callbacks on the main thread:
//   onStateChange(state, destination) → update(state, modeFor(destination)); on recording also
//                                        CopyToast::dismiss()
//   onFailure(f) → showFailure(f);  onEmptyResult → showEmptyResult()
//   onPasteFailed(text, outcome) → notePasteFailed(), then the copy toast beside recoveryAnchor()
//   onTranscript / onDayTranscript delivered → noteCaptureSaved()
//   onSpeechModelStateChange(s) → model().setSpeechModelState(s)
//   recorder level → signals().update(level)
class RecordingHUD
{
public:
    struct Services
    {
        MainQueue& mainQueue;
        Clock& clock;
        UserDefaults& defaults;
        HUDSoundPlayer& sounds;
        // For the diagnostic line's front application; may be null.
        Workspace* workspace = nullptr;
        // The pointer's global position; the real cursor when empty.
        std::function<QPointF()> pointer;
    };

    static constexpr double busyHintSeconds = 1.6;

    explicit RecordingHUD(Services services);
    ~RecordingHUD();
    RecordingHUD(const RecordingHUD&) = delete;
    RecordingHUD& operator=(const RecordingHUD&) = delete;

    std::function<void()> onStop;
    std::function<void()> onCancel;

    // Dictation for text pasted into the focused field; capturing notes for the notes and the day.
    static HUDMode modeFor(const DictationDestination& destination)
    {
        return destination.kind == DictationDestination::Kind::insert ? HUDMode::dictation : HUDMode::captureNotes;
    }

    void update(DictationState state, HUDMode mode);
    void showFailure(DictationFailure failure);
    void showEmptyResult();
    void notePasteFailed();
    void noteCaptureSaved();
    // A talk or capture shortcut was pressed while the dictation is on its way (and so ignored):
    // the working pill says what it is busy with for `busyHintSeconds`.
    void noteBusyPress();
    // The recording was started by a tap of the talk key, and the next tap ends it: the listening
    // pill says so until the recording ends.
    void noteTapToStop();
    // At launch and on wake: builds the panel and shows the resting pill.
    void prepare();
    // On sleep and on wake: closes the panel and forgets the session.
    void reset();
    // A screen was added, removed or resized: a fresh panel, placed afresh.
    void handleScreensChanged();
    // Where the pill is on screen, for the copy toast; none before the pill has a size.
    std::optional<HUDRecoveryAnchor> recoveryAnchor() const;

    HUDModel& model() { return m_model; }
    PetSignals& signals() { return m_signals; }
    HUDPanel* panel() const { return m_panel.get(); }
    DictationState lastState() const { return m_lastState; }
    bool pasteFailedForCurrentSession() const { return m_pasteFailed; }
    bool captureSavedForCurrentSession() const { return m_captureSaved; }

    // The resting pill's switch; on unless set to false outside the program.
    static bool restingEnabled(const UserDefaults& defaults);
    // The panel's saved top-left corner, when both keys are stored.
    static std::optional<QPointF> savedOrigin(const UserDefaults& defaults);
    static void saveOrigin(UserDefaults& defaults, QPointF origin);
    // The screens as placement sees them, in the system's order.
    static QList<HUDPlacement::ScreenArea> screenAreas();

private:
    void beginSession();
    void setPhase(HUDPhase phase, DictationState raw);
    void schedule(double seconds, std::function<void(RecordingHUD&)> step);
    void cancelPending();
    void showPasteFailedBeat();
    void celebrateThenDismiss();
    void dismiss();
    void park();
    void showResting();
    void logPanelState(const QString& reason, DictationState state) const;

    HUDPanel& ensurePanel();
    void position();
    void orderFront();
    void refreshMousePassthrough();
    std::optional<QRectF> clampRect() const;
    void clampPanelToScreens();
    void finishRestore(const QRectF& pill);
    QScreen* screenContaining() const;
    QScreen* activeForOverlay() const;
    QPointF pointer() const;
    void pillFrameChanged(const QRectF& pill);
    void panelMoved();
    void dragSettled();
    void dragEnded();
    void clearMoveObserver();
    void redock();

    Services m_services;
    HUDModel m_model;
    PetSignals m_signals;
    std::unique_ptr<HUDPanel> m_panel;
    QPointer<QScreen> m_anchorScreen;
    DictationState m_lastState = DictationState::idle;
    bool m_captureSaved = false;
    bool m_pasteFailed = false;
    double m_phaseStarted = -1e9;
    QList<WorkItem> m_pending;
    // Moves of the panel count (for docking and saving) only while it is placed on screen.
    bool m_observingMoves = false;
    WorkItem m_dragSettle;
    bool m_dragActive = false;
    bool m_userPlaced = false;
    std::optional<QPointF> m_pendingRestoreOrigin;
    QRectF m_interactiveRect;
    // Shared with delayed steps, which do nothing once the controller is gone.
    std::shared_ptr<RecordingHUD*> m_self;
};
