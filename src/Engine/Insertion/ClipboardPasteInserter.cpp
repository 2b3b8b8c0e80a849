#include "Engine/Insertion/ClipboardPasteInserter.h"

#include "Engine/Insertion/AccessibilityBudget.h"

#include "Engine/Insertion/CaretSeam.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/OwnFocusedField.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Engine/Insertion/PasteKeySender.h"
#include "Engine/Insertion/PasteReadTripwire.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <QCoreApplication>

#include <memory>

ClipboardPasteInserter::InsertError::InsertError(Code code)
    : MirvaneError(QStringLiteral("the paste key events could not be created"))
    , m_code(code)
{
}

ClipboardPasteInserter::ClipboardPasteInserter(FocusInspector& focus, PasteDeliveryVerifier& verifier,
    CorrectionProbe& probe, Pasteboard& pasteboard, Pasteboard& primarySelection, PasteKeySender& keys,
    MainQueue& mainQueue, TaskScope& tasks, Clock& clock, TerminalPastes& terminals, const OwnFocusedField* ownField)
    : m_focus(focus)
    , m_verifier(verifier)
    , m_probe(probe)
    , m_pasteboard(pasteboard)
    , m_primarySelection(primarySelection)
    , m_keys(keys)
    , m_mainQueue(mainQueue)
    , m_tasks(tasks)
    , m_clock(clock)
    , m_terminals(terminals)
    , m_ownField(ownField)
{
}

std::optional<Task<CaretReading>> ClipboardPasteInserter::readAhead()
{
    FocusInspector& focus = m_focus;
    PasteDeliveryVerifier& verifier = m_verifier;
    Clock& clock = m_clock;
    return Task<CaretReading>::start(m_tasks, [&focus, &verifier, &clock] {
        const FocusInspector::Inspection inspection
            = focus.inspectFocused(AccessibilityBudget(clock, readAheadBudget), FocusInspector::Wake::never);
        CaretReading reading {inspection.pid, inspection.focused, std::nullopt};
        if (!inspection.focused || inspection.isSecureField() || inspection.secureFieldUnanswered
            || CurrentTask::isCancelled())
            return reading;
        if (const std::optional<PasteDeliveryVerifier::FieldState> state = verifier.read(*inspection.focused))
            reading.before = CaretSeam::textBefore(state->value, state->selection);
        return reading;
    });
}

std::optional<QString> ClipboardPasteInserter::textBeforeCaret(const FocusInspector::Inspection& inspection,
    const std::optional<PasteDeliveryVerifier::Snapshot>& snapshot, const Hints& hints,
    const std::optional<TerminalPastes::Terminal>& terminal) const
{
    // A terminal that shows nothing before its caret does not show its line (the program in it
    // does not echo, or the terminal does not report its caret): its last paste tells more.
    const auto showsLine
        = [&terminal](const std::optional<QString>& before) { return before && !(terminal && before->isEmpty()); };
    const std::optional<QString> atPaste
        = snapshot ? CaretSeam::textBefore(snapshot->value, snapshot->selection) : std::nullopt;
    if (showsLine(atPaste))
        return atPaste;
    // Never waited for: a look still running by now is slower than the paste may be.
    if (hints.earlierReading && hints.earlierReading->isFinished()) {
        try {
            const CaretReading reading = hints.earlierReading->wait();
            const bool sameField = !inspection.focused || reading.field == inspection.focused;
            if (showsLine(reading.before) && reading.pid == inspection.pid && sameField) {
                mlog(QStringLiteral("🔎 [%1|%2] the text before the caret as read while the key was held")
                         .arg(inspection.appName, inspection.bundleID));
                return reading.before;
            }
        } catch (const CancelledError&) {
        }
    }
    if (terminal) {
        if (std::optional<QString> last = m_terminals.lastPaste(*terminal)) {
            mlog(QStringLiteral("🔎 [%1|%2] the terminal shows no text before its caret; going by the last paste "
                                "into it")
                     .arg(inspection.appName, inspection.bundleID));
            return last;
        }
    }
    return atPaste;
}

InsertionOutcome ClipboardPasteInserter::insert(const QString& dictated, const Hints& hints)
{
    if (dictated.isEmpty())
        return InsertionOutcome::pasted;

    // One allowance for every read before the key, so that a slow application delays the
    // paste by at most this much; what it cuts short leaves the verdict open, never wrong.
    const AccessibilityBudget budget(m_clock, FocusInspector::inspectionBudget);
    const FocusInspector::Inspection inspection = m_focus.inspectFocused(budget);
    if (inspection.target == FocusInspector::Target::noEditable)
        return InsertionOutcome::noEditableField;
    // Where the system has no secure input to stop the paste, the paste stops itself: the text
    // is neither put on the clipboard nor typed.
    if (inspection.isSecureField()) {
        mlog(QStringLiteral("🔒 [%1|%2] the focused field is a password field — nothing is pasted")
                 .arg(inspection.appName, inspection.bundleID));
        return InsertionOutcome::secureField;
    }
    if (inspection.secureFieldUnanswered) {
        mlog(QStringLiteral("🔒 [%1|%2] no answer in time whether the focused field is a password field — nothing is "
                            "pasted")
                 .arg(inspection.appName, inspection.bundleID));
        return InsertionOutcome::secureFieldUnanswered;
    }
    const bool own = m_ownField && inspection.pid == QCoreApplication::applicationPid();
    std::optional<QString> ownBefore;
    if (own) {
        const OwnFocusedField& field = *m_ownField;
        ownBefore = m_mainQueue.invoke([&field] { return field.text(); });
        if (!ownBefore)
            return InsertionOutcome::noEditableField;
    }

    const PasteChord chord = inspection.pasteChord();
    const bool terminal = inspection.pasteTarget() == PasteTarget::terminal;
    std::optional<TerminalPastes::Terminal> terminalWindow;
    if (terminal && inspection.pid)
        terminalWindow = TerminalPastes::Terminal {*inspection.pid, inspection.focused};

    // Both read the field as it was before the paste.
    const std::optional<PasteDeliveryVerifier::Snapshot> snapshot = m_verifier.capture(inspection, budget);
    const QString text = CaretSeam::fit(
        textBeforeCaret(inspection, snapshot, hints, terminalWindow), dictated, hints.firstLetterFollowsCaret);
    std::optional<CorrectionProbe::Snapshot> probeSnapshot;
    if (m_probe.isEnabled())
        probeSnapshot = m_probe.begin(inspection);

    const bool primary = pastesPrimarySelection(chord);
    Pasteboard& pasteboard = m_pasteboard;
    Pasteboard& selection = m_primarySelection;
    const auto save = [this](Pasteboard& board, const QString& name) {
        PasteboardTextRead read
            = m_mainQueue.invoke([&board] { return board.boundedString(savedTextMaxBytes, savedTextMilliseconds); });
        if (!read.failure.isEmpty())
            mlog(QStringLiteral("📋 %1 not kept — %2; pasting without restoring it").arg(name, read.failure));
        return read;
    };
    const PasteboardTextRead saved = save(pasteboard, QStringLiteral("clipboard"));
    std::optional<PasteboardTextRead> savedSelection;
    if (primary)
        savedSelection = save(selection, QStringLiteral("primary selection"));

    // The text is always promised rather than written, so that the target's read of it is
    // known: where the field cannot be read back, that read is the only sign of delivery.
    const auto tripwire = std::make_shared<PasteReadTripwire>(text, m_clock.now(), m_clock);
    const qint64 written = m_mainQueue.invoke([&] { return pasteboard.promiseString(tripwire, false); });
    std::optional<qint64> writtenSelection;
    if (primary)
        writtenSelection = m_mainQueue.invoke([&] { return selection.promiseString(tripwire, false); });

    // The restore is armed as soon as the text is on the clipboard, so that a paste that
    // cannot be sent or a cancelled wait still gives the user's clipboard back. It runs when
    // the paste would have had its full time, and only if nobody has written since.
    const int characters = Text::graphemeCount(text);
    m_mainQueue.after(keyDelay + verdictDelay + restoreDelay,
        [&pasteboard, &selection, tripwire, unaimed = inspection.unaimed, appName = inspection.appName,
            bundleID = inspection.bundleID, characters, written, writtenSelection, saved, savedSelection] {
            if (unaimed)
                tripwire->logVerdict(appName, bundleID, characters);
            // What could not be read is not put back: the dictated text stays.
            const auto restore = [](Pasteboard& board, qint64 count, const PasteboardTextRead& previous) {
                if (board.changeCount() != count || !previous.failure.isEmpty())
                    return;
                if (previous.text)
                    board.setString(*previous.text, false);
                else
                    board.clearContents();
            };
            restore(pasteboard, written, saved);
            if (writtenSelection)
                restore(selection, *writtenSelection, *savedSelection);
        });

    if (!CurrentTask::sleep(m_clock, keyDelay))
        throw CancelledError();
    PasteKeySender& keys = m_keys;
    // Reads from here on are the target's; earlier ones are clipboard managers taking a copy.
    tripwire->chordSent(chord);
    if (!m_mainQueue.invoke([&keys, chord] { return keys.post(chord); }))
        throw InsertError(InsertError::Code::eventCreationFailed);

    if (probeSnapshot)
        m_probe.finish(std::move(probeSnapshot), text);
    if (!CurrentTask::sleep(m_clock, verdictDelay))
        throw CancelledError();

    if (inspection.unaimed && inspection.pid) {
        FocusInspector& focus = m_focus;
        Task<void>::start(m_tasks,
            [&focus, pid = *inspection.pid, appName = inspection.appName, bundleID = inspection.bundleID, chord] {
                focus.stillUnaimed(pid, appName, bundleID, chord);
            });
    }

    if (own) {
        if (ownFieldChanged(*ownBefore))
            return InsertionOutcome::pasted;
        mlog(QStringLiteral("🔎 [%1] our own field shows no change after %2 characters and %3")
                 .arg(inspection.appName)
                 .arg(characters)
                 .arg(chordName(chord)));
        return InsertionOutcome::targetUnchanged;
    }

    // What a terminal's line ends with is known only after a paste that arrived there.
    const auto noted = [&](InsertionOutcome outcome) {
        if (terminalWindow) {
            if (outcome == InsertionOutcome::pasted)
                m_terminals.record(*terminalWindow, text);
            else
                m_terminals.forget(*terminalWindow);
        }
        return outcome;
    };
    const std::optional<bool> verdict = m_verifier.delivered(snapshot);
    if (verdict == true)
        return noted(InsertionOutcome::pasted);
    // A terminal's screen need not show the paste (the program inside may not echo, or echo
    // late); its read of the clipboard is the paste. Elsewhere a read proves nothing: a
    // read-only view reads it too, and so does a program that polls the clipboard.
    if (verdict == false && !terminal)
        return InsertionOutcome::targetUnchanged;
    if (tripwire->waitForReadAfterChord(readEvidenceWait)) {
        if (!terminal) {
            // The reading before the key was cut short, so the only evidence left is the text
            // itself at the caret of the same application's field.
            if (!snapshot) {
                const FocusInspector::Inspection late
                    = m_focus.inspectFocused(AccessibilityBudget(m_clock, lateLookBudget));
                if (late.focused && late.pid == inspection.pid && m_verifier.showsBeforeCaret(*late.focused, text)) {
                    mlog(QStringLiteral("🔎 [%1|%2] the field shows the %3 characters before its caret after %4")
                             .arg(inspection.appName, inspection.bundleID)
                             .arg(characters)
                             .arg(chordName(chord)));
                    return InsertionOutcome::pasted;
                }
            }
            mlog(QStringLiteral("🔎 [%1|%2] the clipboard was read after %3, but nothing shows the %4 characters "
                                "arrived")
                     .arg(inspection.appName, inspection.bundleID, chordName(chord))
                     .arg(characters));
            return InsertionOutcome::unconfirmed;
        }
        if (verdict)
            mlog(QStringLiteral("🔎 the terminal read the paste although its screen shows no change"));
        else
            mlog(QStringLiteral("🔎 no accessibility verdict on the terminal's screen; the terminal read the paste"));
        return noted(InsertionOutcome::pasted);
    }
    mlog(QStringLiteral("🔎 [%1|%2] nothing read the %3 characters after %4")
             .arg(inspection.appName, inspection.bundleID)
             .arg(characters)
             .arg(chordName(chord)));
    return noted(InsertionOutcome::targetUnchanged);
}

bool ClipboardPasteInserter::ownFieldChanged(const QString& before)
{
    const OwnFocusedField& field = *m_ownField;
    for (int look = 0; look < 2; ++look) {
        if (look > 0 && !CurrentTask::sleep(m_clock, PasteDeliveryVerifier::secondLookDelay))
            throw CancelledError();
        const std::optional<QString> after = m_mainQueue.invoke([&field] { return field.text(); });
        if (after && !Text::equalNfc(*after, before))
            return true;
    }
    return false;
}
