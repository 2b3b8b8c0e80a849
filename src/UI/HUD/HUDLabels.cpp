/*
 * Turns the model's state into the pill's words, indicator and a few measures, without changing
 * the model or keeping anything. The functions are chains of early returns, so the order of the
 * checks is the priority: failure and empty come first in both label and statusSlot, ahead of
 * style and mode. Callers have to ask again after the model changes.
 */
#include "UI/HUD/HUDLabels.h"

#include "UI/Theme/Theme.h"

#include <QColor>

namespace HUDLabels {

QString failureMessage(DictationFailure failure)
{
    switch (failure) {
    case DictationFailure::microphoneUnavailable:
        return QStringLiteral("Mic unavailable — check permissions");
    case DictationFailure::speechModelUnavailable:
        return QStringLiteral("Couldn’t transcribe — model unavailable");
    case DictationFailure::transcriptionFailed:
        return QStringLiteral("Couldn’t transcribe — try again");
    case DictationFailure::formattingFailed:
        return QStringLiteral("Couldn’t finish transcript — try again");
    case DictationFailure::insertionFailed:
        // History is off unless the user turned it on: the text waits in the copy toast.
        return QStringLiteral("Couldn’t paste — click Copy transcript");
    }
    // Reached only by a value outside the cases above, and gives a null string.
    return {};
}

// No value means no text, which differs from an empty string. On failure the model's stored
// message is passed on as it is, so a failure without one shows no text.
std::optional<QString> label(const HUDModel& model)
{
    const HUDPhase phase = model.phase();
    const bool ready = model.speechModelState() == SpeechModelState::ready;
    if (phase == HUDPhase::failure)
        return model.failureMessage();
    if (phase == HUDPhase::empty) {
        return model.mode() == HUDMode::captureNotes ? QStringLiteral("Nothing to save")
                                                     : QStringLiteral("Didn’t catch that");
    }
    // Comes before the readiness checks, so a tapped recording says how to stop it even while the
    // speech model is still loading.
    if (phase == HUDPhase::listening && model.tapToStop()) {
        return model.mode() == HUDMode::captureNotes ? QStringLiteral("Capturing · tap again to stop")
                                                     : QStringLiteral("Listening · tap again to stop");
    }
    // Every case here returns, so the code below handles dictation only, and notes keep their
    // texts in the minimal style too.
    if (model.mode() == HUDMode::captureNotes) {
        switch (phase) {
        case HUDPhase::listening:
            return ready ? QStringLiteral("Catching that thought…") : QStringLiteral("Capturing · getting ready…");
        case HUDPhase::warmingUp:
            return QStringLiteral("Getting the notebook ready…");
        case HUDPhase::working:
            return QStringLiteral("Tidying up your note…");
        default:
            return std::nullopt;
        }
    }
    if (phase == HUDPhase::listening && !ready)
        return QStringLiteral("Listening · getting ready…");
    if (phase == HUDPhase::warmingUp)
        return QStringLiteral("Finishing setup…");
    // The setup texts above come before this check and so show in every style. From here on the
    // minimal style stays silent, except for a shortcut pressed during working.
    if (model.style() == HUDStyle::minimal && !(model.busyPressed() && phase == HUDPhase::working))
        return std::nullopt;
    if (phase == HUDPhase::listening)
        return QStringLiteral("Listening…");
    if (phase == HUDPhase::working) {
        // The phase only says working; the raw state tells which step it is, and any state not
        // listed reads as transcribing.
        switch (model.raw()) {
        case DictationState::formatting:
            return QStringLiteral("Formatting…");
        case DictationState::inserting:
            return QStringLiteral("Pasting…");
        default:
            return QStringLiteral("Transcribing…");
        }
    }
    return std::nullopt;
}

Slot statusSlot(const HUDModel& model)
{
    const HUDPhase phase = model.phase();
    if (phase == HUDPhase::failure)
        return Slot::failureSymbol;
    if (phase == HUDPhase::empty)
        return Slot::emptySymbol;
    // Tested after failure and empty, so those keep their symbols in the pet style, and before the
    // waveform and dots, which the pet replaces.
    if (model.style() == HUDStyle::pet && phase != HUDPhase::hidden && phase != HUDPhase::resting)
        return Slot::pet;
    if (phase == HUDPhase::listening)
        return Slot::waveform;
    if (phase == HUDPhase::warmingUp || phase == HUDPhase::working)
        return Slot::workingDots;
    return Slot::none;
}

// Every phase but listening maps to working, warming up included.
PetMood petMood(HUDPhase phase)
{
    return phase == HUDPhase::listening ? PetMood::listening : PetMood::working;
}

double verticalSlotHeight(const HUDModel& model)
{
    // The pet style has one height in every phase, so its slot does not resize; otherwise
    // listening gets the most room, 30.
    if (model.style() == HUDStyle::pet)
        return 21;
    switch (model.phase()) {
    case HUDPhase::listening:
        return 30;
    case HUDPhase::warmingUp:
    case HUDPhase::working:
        return 24;
    default:
        return 21;
    }
}

QColor liveDotTint(HUDMode mode)
{
    // Resolved for the dark appearance whatever the program's theme, as slotGlowColor does for its
    // amber.
    return mode == HUDMode::captureNotes ? Theme::amber.resolved(ThemeAppearance::dark)
                                         : QColor::fromRgbF(1.0f, 0.36f, 0.3f);
}

QString stopHelp(HUDMode mode)
{
    return mode == HUDMode::captureNotes ? QStringLiteral("Stop & save note") : QStringLiteral("Stop & transcribe");
}

QString cancelHelp(HUDMode mode)
{
    return mode == HUDMode::captureNotes ? QStringLiteral("Cancel — note won’t be saved")
                                         : QStringLiteral("Cancel — nothing will be pasted");
}

} // namespace HUDLabels
