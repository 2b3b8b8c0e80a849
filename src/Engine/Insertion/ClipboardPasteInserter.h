#pragma once

#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Engine/Insertion/TerminalPastes.h"
#include "Engine/TextInserter.h"
#include "Platform/Foundation/Error.h"

class Clock;
class CorrectionProbe;
class MainQueue;
class OwnFocusedField;
class Pasteboard;
class PasteKeySender;
class TaskScope;

// Delivers text into the focused field of the frontmost application through the clipboard:
// asks accessibility what has focus (and stops when it is clearly no text field, a password
// field, or a field of an application on the bus that does not say in time whether it is one),
// puts the text on the clipboard (and on the PRIMARY selection for terminals that paste that),
// fitted to the text before the caret (a space, the first letter's case), sends the paste
// chord, judges whether the field took the text, and about 1.7 s after the write puts the
// user's previous plain text back, unless another program has written meanwhile. A paste
// counts as delivered only with evidence: the field's accessibility shows the change, or, in
// a terminal, the target read the text after the key. Keeps no state between calls but the
// shared record of its pastes into terminals.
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
    // How long a paste without a verdict waits for the target to read the text, beyond the
    // verifier's time.
    static constexpr double readEvidenceWait = 0.3;
    // The look at the field after a paste whose reading before the key was cut short: the
    // paste is out, so only the verdict waits for it.
    static constexpr double lateLookBudget = 1.0;
    // The look at the field while the user speaks, for everything but the password question.
    static constexpr double readAheadBudget = 1.0;
    // The user's clipboard text is kept for the restore only when its owner gives it within
    // this time and size; otherwise the paste goes ahead and the text is not put back.
    static constexpr int savedTextMilliseconds = 1000;
    static constexpr qsizetype savedTextMaxBytes = qsizetype(16) * 1024 * 1024;

    ClipboardPasteInserter(FocusInspector& focus, PasteDeliveryVerifier& verifier, CorrectionProbe& probe,
        Pasteboard& pasteboard, Pasteboard& primarySelection, PasteKeySender& keys, MainQueue& mainQueue,
        TaskScope& tasks, Clock& clock, TerminalPastes& terminals, const OwnFocusedField* ownField = nullptr);

    // The look at the field while the user speaks: it has time to wait for a slow application,
    // and the paste takes the text before the caret from it when its own look gets no answer
    // in time, provided the same field still has the focus.
    std::optional<Task<CaretReading>> readAhead() override;

    // Blocks for about 0.2 s (more when the verifier looks twice or no evidence comes); call it
    // off the main thread. targetUnchanged when the paste went out but did not arrive,
    // unconfirmed when it was read but nothing showed it arriving.
    // Throws InsertError when the key events cannot be made, CancelledError when the calling
    // task is cancelled during a wait. Either way the clipboard is still restored.
    using TextInserter::insert;
    InsertionOutcome insert(const QString& text, const Hints& hints) override;

private:
    // The text before the caret by the look nearest the paste that saw it: the snapshot just
    // before the key, the look while the user spoke, or, in a terminal, the last paste into it.
    std::optional<QString> textBeforeCaret(const FocusInspector::Inspection& inspection,
        const std::optional<PasteDeliveryVerifier::Snapshot>& snapshot, const Hints& hints,
        const std::optional<TerminalPastes::Terminal>& terminal) const;
    // Whether our own field shows a change from `before`, looking twice like the verifier.
    bool ownFieldChanged(const QString& before);

    FocusInspector& m_focus;
    PasteDeliveryVerifier& m_verifier;
    CorrectionProbe& m_probe;
    Pasteboard& m_pasteboard;
    Pasteboard& m_primarySelection;
    PasteKeySender& m_keys;
    MainQueue& m_mainQueue;
    TaskScope& m_tasks;
    Clock& m_clock;
    TerminalPastes& m_terminals;
    // Where a paste into one of our own windows is judged; without it such a paste is judged
    // like any other.
    const OwnFocusedField* m_ownField;
};
