#pragma once

#include "Engine/TextInserter.h"
#include "Platform/Foundation/Error.h"

class Clock;
class CorrectionProbe;
class FocusInspector;
class MainQueue;
class Pasteboard;
class PasteDeliveryVerifier;
class PasteKeySender;
class TaskScope;

// Delivers text into the focused field of the frontmost application through the clipboard:
// asks accessibility what has focus (and stops only when it is clearly no text field), puts
// the text on the clipboard, sends the paste chord, judges whether the field took the text,
// and about 1.7 s after the write puts the user's previous plain text back, unless another
// program has written to the clipboard meanwhile. Keeps no state between calls.
class ClipboardPasteInserter final : public TextInserter
{
public:
    // The paste key events could not be made.
    class InsertError : public MirvaneError
    {
    public:
        enum class Code {
            eventCreationFailed,
        };

        explicit InsertError(Code code);
        Code code() const { return m_code; }

    private:
        Code m_code;
    };

    static constexpr double keyDelay = 0.03;
    static constexpr double verdictDelay = 0.15;
    static constexpr double restoreDelay = 1.5;

    ClipboardPasteInserter(FocusInspector& focus, PasteDeliveryVerifier& verifier, CorrectionProbe& probe,
        Pasteboard& pasteboard, PasteKeySender& keys, MainQueue& mainQueue, TaskScope& tasks, Clock& clock);

    // Blocks for about 0.2 s (more when the verifier looks twice); call it off the main thread.
    // Throws InsertError when the key events cannot be made, CancelledError when the calling
    // task is cancelled during a wait. Either way the clipboard is still restored.
    InsertionOutcome insert(const QString& text) override;

private:
    FocusInspector& m_focus;
    PasteDeliveryVerifier& m_verifier;
    CorrectionProbe& m_probe;
    Pasteboard& m_pasteboard;
    PasteKeySender& m_keys;
    MainQueue& m_mainQueue;
    TaskScope& m_tasks;
    Clock& m_clock;
};
