#pragma once

#include "Engine/DictationDestination.h"
#include "Engine/DictationState.h"
#include "Input/Hotkey.h"
#include "Input/ShortcutRecovery.h"
#include "Input/TalkMode.h"

#include <optional>

// What the shortcut handling needs of the application: the dictation coordinator, the
// application model's settings and published state, and the delegate's actions. Implemented by
// the composition root. Every call is made on the main thread.
class ShortcutHost
{
public:
    virtual ~ShortcutHost() = default;

    virtual DictationState dictationState() const = 0;
    virtual void startDictation(const DictationDestination& destination) = 0;
    // Refused by the coordinator unless it records for a destination of the same kind.
    virtual void stopDictation(const DictationDestination& owner) = 0;
    virtual void cancelDictation() = 0;
    // A talk or capture press came while the last dictation is still on its way: it does
    // nothing, but the user is shown that it was seen.
    virtual void showBusy() = 0;
    // A tap of the talk key started the recording (the desktop told of no hold): the indicator
    // says that another tap ends it.
    virtual void showTapToStop() = 0;
    // Pastes the last transcript again (does nothing when there is none).
    virtual void repasteLastTranscript() = 0;
    // Records the attempt and restarts the application.
    virtual void relaunchToFixShortcut() = 0;
    virtual bool didFinishLaunch() const = 0;

    virtual TalkMode talkMode() const = 0;
    virtual TalkMode captureNotesMode() const = 0;
    // Re-reads both permissions and then calls HotkeySetup::permissionsRefreshed().
    virtual void refreshPermissions() = 0;
    virtual void publishHotkeys(const Hotkey& talk, const Hotkey& captureNotes, const Hotkey& pasteLast) = 0;
    // Published only when it differs from the current card.
    virtual void setShortcutRecovery(std::optional<ShortcutRecovery> card) = 0;
    // The slots whose chord another application holds ("in use by another application"), in
    // listing order; empty when none.
    virtual void setShortcutsInUse(const QList<Hotkey::Slot>& slots) = 0;
    virtual void setHotkeyReady(bool ready) = 0;
    virtual void setAccessibilityGranted(bool granted) = 0;
};
