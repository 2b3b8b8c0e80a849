#include "Engine/Insertion/ClipboardPasteInserter.h"

#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Engine/Insertion/PasteKeySender.h"
#include "Engine/Insertion/PasteReadTripwire.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Pasteboard/Pasteboard.h"

#include <memory>

ClipboardPasteInserter::InsertError::InsertError(Code code)
    : MirvaneError(QStringLiteral("the paste key events could not be created"))
    , m_code(code)
{
}

ClipboardPasteInserter::ClipboardPasteInserter(FocusInspector& focus, PasteDeliveryVerifier& verifier,
    CorrectionProbe& probe, Pasteboard& pasteboard, PasteKeySender& keys, MainQueue& mainQueue, TaskScope& tasks,
    Clock& clock)
    : m_focus(focus)
    , m_verifier(verifier)
    , m_probe(probe)
    , m_pasteboard(pasteboard)
    , m_keys(keys)
    , m_mainQueue(mainQueue)
    , m_tasks(tasks)
    , m_clock(clock)
{
}

InsertionOutcome ClipboardPasteInserter::insert(const QString& text)
{
    if (text.isEmpty())
        return InsertionOutcome::pasted;

    const FocusInspector::Inspection inspection = m_focus.inspectFocused();
    if (inspection.target == FocusInspector::Target::noEditable)
        return InsertionOutcome::noEditableField;

    // Both read the field as it was before the paste.
    const std::optional<PasteDeliveryVerifier::Snapshot> snapshot = m_verifier.capture(inspection);
    std::optional<CorrectionProbe::Snapshot> probeSnapshot;
    if (m_probe.isEnabled())
        probeSnapshot = m_probe.begin(inspection);

    Pasteboard& pasteboard = m_pasteboard;
    const std::optional<QString> saved = m_mainQueue.invoke([&pasteboard] { return pasteboard.string(); });

    std::shared_ptr<PasteReadTripwire> tripwire;
    if (inspection.unaimed)
        tripwire = std::make_shared<PasteReadTripwire>(text, m_clock.now(), m_clock);
    // A password field's text must not end up in a clipboard manager's history.
    const bool secret = inspection.isSecureField();
    const qint64 written = m_mainQueue.invoke(
        [&] { return tripwire ? pasteboard.promiseString(tripwire, secret) : pasteboard.setString(text, secret); });

    // The restore is armed as soon as the text is on the clipboard, so that a paste that
    // cannot be sent or a cancelled wait still gives the user's clipboard back. It runs when
    // the paste would have had its full time, and only if nobody has written since.
    const int characters = Text::graphemeCount(text);
    m_mainQueue.after(keyDelay + verdictDelay + restoreDelay,
        [&pasteboard, tripwire, appName = inspection.appName, bundleID = inspection.bundleID, characters, written,
            saved] {
            if (tripwire)
                tripwire->logVerdict(appName, bundleID, characters);
            if (pasteboard.changeCount() != written)
                return;
            if (saved)
                pasteboard.setString(*saved, false);
            else
                pasteboard.clearContents();
        });

    if (!CurrentTask::sleep(m_clock, keyDelay))
        throw CancelledError();
    PasteKeySender& keys = m_keys;
    const PasteChord chord = pasteChordFor(inspection.bundleID);
    if (!m_mainQueue.invoke([&keys, chord] { return keys.post(chord); }))
        throw InsertError(InsertError::Code::eventCreationFailed);

    if (probeSnapshot)
        m_probe.finish(std::move(probeSnapshot), text);
    if (!CurrentTask::sleep(m_clock, verdictDelay))
        throw CancelledError();

    if (inspection.unaimed && inspection.pid) {
        FocusInspector& focus = m_focus;
        Task<void>::start(
            m_tasks, [&focus, pid = *inspection.pid, appName = inspection.appName, bundleID = inspection.bundleID] {
                focus.stillUnaimed(pid, appName, bundleID);
            });
    }

    const std::optional<bool> verdict = m_verifier.delivered(snapshot);
    if (!verdict) {
        mlog(QStringLiteral("📋 pasted %1 characters — no reliable AX verdict to check it against").arg(characters));
        return InsertionOutcome::pasted;
    }
    return *verdict ? InsertionOutcome::pasted : InsertionOutcome::targetUnchanged;
}
