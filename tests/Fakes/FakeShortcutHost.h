/*
 * Plays the application for the shortcut handling: commands are written to a call list and move a
 * small dictation state, and what the setup reports is kept in plain fields for the test to read.
 * State changes made by the commands go through setState, which passes them on to the setup.
 * Nothing is locked, so calls and reads belong on one thread.
 */
#pragma once

#include "Input/Hotkey.h"
#include "Input/HotkeySetup.h"
#include "Input/ShortcutHost.h"
#include "Permissions/PermissionsManager.h"

#include "Fakes/FakeAccessibilityPermission.h"

#include <QStringList>

#include <vector>

// The application as the shortcut handling sees it: a coordinator that records on a start
// when idle and stops on a stop, and a model whose refresh reads the fakes.
class FakeShortcutHost final : public ShortcutHost
{
public:
    DictationState dictationState() const override { return state; }
    void startDictation(const DictationDestination& destination) override
    {
        // Noted before the state is looked at, so a start while already recording still shows up
        // as a call although it changes nothing.
        calls << QStringLiteral("start %1").arg(name(destination));
        if (state == DictationState::idle)
            setState(DictationState::recording);
    }
    void stopDictation(const DictationDestination& owner) override
    {
        calls << QStringLiteral("stop %1").arg(name(owner));
        if (state == DictationState::recording)
            setState(DictationState::idle);
    }
    void cancelDictation() override
    {
        calls << QStringLiteral("cancel");
        // Unlike a stop, this goes to idle from whatever state it finds, and the setup is told
        // even if nothing was recording.
        setState(DictationState::idle);
    }
    void showBusy() override { calls << QStringLiteral("busy"); }
    void showTapToStop() override { calls << QStringLiteral("tap to stop"); }
    void repasteLastTranscript() override { calls << QStringLiteral("repaste"); }
    void relaunchToFixShortcut() override { calls << QStringLiteral("relaunch"); }
    bool didFinishLaunch() const override { return finishedLaunch; }
    TalkMode talkMode() const override { return talk; }
    TalkMode captureNotesMode() const override { return captureNotes; }
    void refreshPermissions() override
    {
        ++refreshes;
        // Both flags are written before the setup is told, so it finds the manager already up to
        // date. All three pointers must be set by now; none is checked here.
        permissions->accessibilityGranted = accessibility->isTrusted();
        permissions->microphoneGranted = true;
        setup->permissionsRefreshed();
    }
    // Holds only the latest set, in the order of the parameters; it is empty until the first
    // publish.
    void publishHotkeys(const Hotkey& t, const Hotkey& c, const Hotkey& p) override { published = {t, c, p}; }
    void setShortcutRecovery(std::optional<ShortcutRecovery> value) override { card = value; }
    void setShortcutsInUse(const QList<Hotkey::Slot>& slots) override { inUse = slots; }
    void setHotkeyReady(bool ready) override { hotkeyReady = ready; }
    void setAccessibilityGranted(bool granted) override { modelAccessibilityGranted = granted; }

    // As the delegate does: Esc is armed exactly while recording.
    void setState(DictationState next)
    {
        state = next;
        // Tests without a setup can still drive the state.
        if (setup)
            setup->setRecording(state == DictationState::recording);
    }

    static QString name(const DictationDestination& destination)
    {
        return destination.kind == DictationDestination::Kind::bubble ? QStringLiteral("bubble")
                                                                      : QStringLiteral("insert");
    }

    DictationState state = DictationState::idle;
    bool finishedLaunch = false;
    TalkMode talk = TalkMode::hold;
    TalkMode captureNotes = TalkMode::hold;
    QStringList calls;
    int refreshes = 0;
    std::vector<Hotkey> published;
    std::optional<ShortcutRecovery> card;
    QList<Hotkey::Slot> inUse;
    bool hotkeyReady = false;
    // Empty until the first report, which tells "never reported" from "reported as not granted".
    std::optional<bool> modelAccessibilityGranted;

    // Borrowed, not owned: the test sets these after construction and keeps the objects alive.
    PermissionsManager* permissions = nullptr;
    FakeAccessibilityPermission* accessibility = nullptr;
    HotkeySetup* setup = nullptr;
};
