/*
 * Runs one dictation at a time from key press to delivered text: start() records, stop() hands a
 * copy of the dictation's data to a worker, and runPipeline() there transcribes, formats and
 * delivers. Members and callbacks are touched on the main thread only; workers reach them through
 * Shared::onMain(). cancel() and dropRecording() raise the dictation number `m_session`, and a
 * worker whose number is out of date discards its result or skips its state changes. start() works
 * only from the idle state, so each way out of the pipeline has to lead back there.
 */
#include "Coordinator/DictationCoordinator.h"

#include "Engine/Formatting/TextFormatter.h"
#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/PersonalizationSettingsKeys.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Engine/TextInserter.h"
#include "Engine/Transcriber.h"
#include "Engine/Vocabulary/CustomTermPreserver.h"
#include "Engine/Vocabulary/TextShortcutExpander.h"
#include "Engine/Vocabulary/TextShortcutStore.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/UserDefaults.h"

namespace {

// The day kind leaves the first switch and is named by its target in the second. Neither switch
// has a default, so a compiler that checks enum switches can point out a value that was added and
// not handled.
QString destinationLabel(const DictationDestination& destination)
{
    switch (destination.kind) {
    case DictationDestination::Kind::insert:
        return QStringLiteral("→ paste");
    case DictationDestination::Kind::bubble:
        return QStringLiteral("→ bubble");
    case DictationDestination::Kind::day:
        break;
    }
    switch (destination.dayTarget) {
    case DayVoiceTarget::journal:
        return QStringLiteral("→ day journal");
    case DayVoiceTarget::interstitial:
        return QStringLiteral("→ between blocks");
    case DayVoiceTarget::plan:
        return QStringLiteral("→ day plan");
    }
    return {};
}

QString stateLabel(DictationState state)
{
    switch (state) {
    case DictationState::idle:
        return QStringLiteral("Idle");
    case DictationState::recording:
        return QStringLiteral("Recording…");
    case DictationState::warmingUp:
        return QStringLiteral("Warming up…");
    case DictationState::transcribing:
        return QStringLiteral("Transcribing…");
    case DictationState::formatting:
        return QStringLiteral("Formatting…");
    case DictationState::inserting:
        return QStringLiteral("Inserting…");
    }
    return {};
}

// Counts graphemes, so an emoji made of several code points is one character. The log lines give
// this number in place of the dictated text.
int characters(const QString& text)
{
    return Text::graphemeCount(text);
}

QString nameOrQuestionMark(const std::optional<QString>& name)
{
    return name ? *name : QStringLiteral("?");
}

} // namespace

// What the workers share with the coordinator. The workers may outlive it: `owner` is cleared
// by its destructor and read only on the main thread.
struct DictationCoordinator::Shared
{
    // The shared pointer keeps this struct alive, not what the references name; those objects have
    // to outlive the last worker.
    AudioRecorder& recorder;
    Transcriber& transcriber;
    TextFormatter& formatter;
    TextInserter& inserter;
    CustomTermPreserver& preserver;
    PersonalizationStore& personalization;
    TextShortcutStore& shortcuts;
    ActiveTargetInspector& inspector;
    UserDefaults& defaults;
    MainQueue& mainQueue;
    TaskScope& tasks;
    Clock& clock;
    DictationCoordinator* owner = nullptr;

    // From a worker: runs fn(coordinator) on the main thread and returns its value; the value's
    // default when the coordinator is gone.
    template <typename F> auto onMain(F fn) -> std::invoke_result_t<F, DictationCoordinator&>
    {
        using Result = std::invoke_result_t<F, DictationCoordinator&>;
        // `fn` is captured by reference, which works because invoke() waits for the result.
        // `owner` is tested inside the call, so the coordinator cannot be destroyed between the
        // test and the use.
        return mainQueue.invoke([this, &fn]() -> Result {
            if (!owner)
                return Result();
            return fn(*owner);
        });
    }

    // From a worker: whether the dictation number is still `session`.
    bool isCurrent(qint64 session)
    {
        // False when the coordinator is gone, so its workers behave as if cancelled. The answer
        // may be out of date as soon as it is back; a state change therefore has to compare the
        // number again inside its own onMain() call.
        return onMain([session](DictationCoordinator& self) { return self.m_session == session; });
    }
};

// One dictation's data, copied from the members by stop(). The pipeline reads this copy because a
// cancel followed by a new start overwrites the members while the old worker still runs.
struct DictationCoordinator::Run
{
    qint64 session = 0;
    Destination destination;
    std::optional<Task<TargetContext>> contextTask;
    // Names the recording to stop, so that the worker does not end one started later.
    AudioRecorder::Tag recording = 0;
    // Whether the speech model was loaded at the stop; used only to word the log line.
    bool warm = false;
    // Asked by a cancel: the decode stops at its next step, the rest of the pipeline runs on.
    std::stop_source transcribeStop;
    std::optional<Task<CaretReading>> caretReading;
};

DictationCoordinator::DictationCoordinator(AudioRecorder& recorder, Transcriber& transcriber, TextFormatter& formatter,
    TextInserter& inserter, CustomTermPreserver& preserver, PersonalizationStore& personalization,
    TextShortcutStore& shortcuts, ActiveTargetInspector& inspector, UserDefaults& defaults, MainQueue& mainQueue,
    TaskScope& tasks, Clock& clock)
    : m_shared(std::make_shared<Shared>(recorder, transcriber, formatter, inserter, preserver, personalization,
        shortcuts, inspector, defaults, mainQueue, tasks, clock))
{
    m_shared->owner = this;
    // The weak pointer keeps the recorder's callback from holding the shared state alive. The
    // callback reads `owner` without onMain(), so it has to be called on the main thread.
    m_shared->recorder.onInputLost = [weak = std::weak_ptr<Shared>(m_shared)](AudioRecorder::Tag tag) {
        if (const auto shared = weak.lock(); shared && shared->owner)
            shared->owner->inputLost(tag);
    };
}

DictationCoordinator::~DictationCoordinator()
{
    // Workers are not stopped or waited for. From here on their onMain() calls do nothing and
    // return default values, which ends the pipeline at its next check.
    m_shared->owner = nullptr;
}

void DictationCoordinator::start(Destination destination)
{
    m_shared->mainQueue.expectMainThread("DictationCoordinator::start");
    // Also refuses while an earlier dictation is still being transcribed, formatted or inserted;
    // only its end or a cancel makes room.
    if (m_state != DictationState::idle)
        return;
    // Has to be set before setState(), which passes it on to the listener.
    m_destination = destination;
    setState(DictationState::recording);

    // Read here on the main thread and handed to the worker as a plain value, so the capture does
    // not touch the coordinator.
    const bool matchSites = siteMatching(destination);
    std::shared_ptr<Shared> shared = m_shared;
    m_contextTask = Task<TargetContext>::start(
        shared->tasks, [shared, matchSites] { return shared->inspector.capture(matchSites); });
    // The field is looked at while the key is held, when a slow application has time to answer.
    m_caretReading.reset();
    // Only an insertion has a caret to look at. The reset above keeps a reading from an earlier
    // dictation out of this one.
    if (destination.kind == Destination::Kind::insert)
        m_caretReading = shared->inserter.readAhead();

    m_shared->formatter.warmForDictation(m_shared->transcriber.isWarm());

    // Queued at once, so that a stop or start called after this one reaches the recorder after it.
    AudioRecorder::PendingStart pending = m_shared->recorder.startAsync();
    // stop(), cancel() and inputLost() use this tag to refer to exactly this recording.
    m_recording = pending.tag;
    const qint64 session = m_session;
    // Waits for the recorder on a worker, so the main thread stays free while the microphone
    // opens.
    Task<void>::start(shared->tasks, [shared, session, destination, started = pending.started.share()] {
        try {
            started.get();
        } catch (const std::exception& error) {
            mlog(QStringLiteral("✗ failed to start recording: ") + describeError(error));
            shared->onMain([session](DictationCoordinator& self) {
                // If a stop or cancel came before the failure, the state now belongs to the
                // pipeline or to a later dictation and must not be reset here.
                if (self.m_session != session || self.m_state != DictationState::recording)
                    return;
                self.dropContextTask();
                // Back to idle before the callback, so that a handler may start the next
                // dictation.
                self.setState(DictationState::idle);
                if (self.onFailure)
                    self.onFailure(DictationFailure::microphoneUnavailable);
            });
            return;
        }
        shared->onMain([session, destination](DictationCoordinator& self) {
            if (self.m_session == session && self.m_state == DictationState::recording)
                mlog(QStringLiteral("▶︎ recording… (") + destinationLabel(destination) + QStringLiteral(")"));
        });
    });
}

void DictationCoordinator::stop(std::optional<Destination> owner)
{
    m_shared->mainQueue.expectMainThread("DictationCoordinator::stop");
    if (m_state != DictationState::recording)
        return;
    // Releasing one kind of trigger must not end a recording made for another kind. Without an
    // owner, whatever is being recorded is stopped.
    if (owner && !owner->sameKind(m_destination))
        return;

    if (m_shared->recorder.capturedSampleCount() < kMinimumSamples) {
        // The stop is queued before dropRecording() announces the idle state, so a listener that
        // starts again at once has its start queued behind it.
        const std::shared_future<AudioSamples> stopped = m_shared->recorder.stopAsync(m_recording).share();
        dropRecording();
        // Only the log needs the sample count, so a worker waits for it.
        Task<void>::start(m_shared->tasks,
            [stopped] { mlog(QStringLiteral("⏹ too short (%1 samples) — ignoring.").arg(stopped.get().size())); });
        return;
    }

    m_shared->formatter.rampForMerge();
    const bool warm = m_shared->transcriber.isWarm();
    // More than a label: if the decode fails, reportFailure() blames the speech model in warmingUp
    // and the transcription in transcribing.
    setState(warm ? DictationState::transcribing : DictationState::warmingUp);
    // A stop source that was asked to stop stays that way, so one left over from a cancelled
    // dictation would end this decode at once.
    m_transcribeStop = std::stop_source();
    // Copies of a stop source share one state, so a request made by cancel() on the member reaches
    // the worker's copy.
    Run run {m_session, m_destination, m_contextTask, m_recording, warm, m_transcribeStop, m_caretReading};
    std::shared_ptr<Shared> shared = m_shared;
    Task<void>::start(shared->tasks, [shared, run] { runGuardedPipeline(shared, run); });
}

// Abandons the dictation without stopping the recorder; callers queue that stop first. The number
// is raised before the idle state is announced, so late workers already count as out of date when
// a listener reacts.
void DictationCoordinator::dropRecording()
{
    ++m_session;
    dropContextTask();
    setState(DictationState::idle);
}

void DictationCoordinator::inputLost(AudioRecorder::Tag tag)
{
    // A late signal about an earlier recording carries another tag and is ignored.
    if (m_state != DictationState::recording || tag != m_recording)
        return;
    if (onMicrophoneLost)
        onMicrophoneLost();
    // What was said before the loss is transcribed as if the key had been released.
    if (m_shared->recorder.capturedSampleCount() >= kMinimumSamples) {
        // Called without an owner, so the destination's kind cannot hold it back.
        stop();
        return;
    }
    m_shared->recorder.stopAsync(m_recording);
    dropRecording();
    mlog(QStringLiteral("⏹ the microphone went away before anything could be transcribed."));
    if (onFailure)
        onFailure(DictationFailure::microphoneUnavailable);
}

void DictationCoordinator::cancel()
{
    m_shared->mainQueue.expectMainThread("DictationCoordinator::cancel");
    if (m_state == DictationState::idle)
        return;
    // From here the pipeline's checks fail. A result already being delivered still arrives, but
    // its state changes are skipped.
    ++m_session;
    // The samples are not wanted; the stop is queued now so that it reaches the recorder before
    // any later start.
    if (m_state == DictationState::recording)
        m_shared->recorder.stopAsync(m_recording);
    dropContextTask();
    // Ends a decode that is under way. While still recording there is none, and stop() will make a
    // new source for the next one.
    m_transcribeStop.request_stop();
    // Logged before setState(), because the line names the state that is being left.
    mlog(QStringLiteral("✕ dictation cancelled (was ") + stateLabel(m_state) + QStringLiteral(") — result discarded."));
    setState(DictationState::idle);
}

// May be called repeatedly: a warm model is reported ready at once, a warm-up in progress is not
// started twice, and after a failure the next call tries again.
void DictationCoordinator::prewarm()
{
    m_shared->mainQueue.expectMainThread("DictationCoordinator::prewarm");
    m_shared->transcriber.prewarm();
    if (m_shared->transcriber.isWarm()) {
        m_shared->formatter.prewarm();
        setSpeechModelState(SpeechModelState::ready);
        return;
    }
    if (m_speechModelState == SpeechModelState::preparing)
        return;
    setSpeechModelState(SpeechModelState::preparing);

    std::shared_ptr<Shared> shared = m_shared;
    Task<void>::start(shared->tasks, [shared] {
        std::optional<QString> failure;
        try {
            shared->transcriber.warmUpPrimary();
        } catch (const std::exception& error) {
            failure = describeError(error);
            mlog(QStringLiteral("✗ speech model warm-up failed: ") + *failure);
        }
        // `failure` can be captured by reference because onMain() returns only after the function
        // has run.
        shared->onMain([&failure](DictationCoordinator& self) {
            if (!failure) {
                self.setSpeechModelState(SpeechModelState::ready);
            } else {
                self.setSpeechModelState(SpeechModelState::failed);
                // During a dictation only the model state changes here; the pipeline reports its
                // own failure, and the user would otherwise be told twice.
                if (self.m_state == DictationState::idle && self.onFailure)
                    self.onFailure(DictationFailure::speechModelUnavailable);
            }
            // Comes after the speech model's warm-up has ended, whether it worked or not.
            self.m_shared->formatter.prewarm();
        });
    });
}

// Reaches the formatter only; the transcriber is not asked to give up its model.
void DictationCoordinator::releaseModels()
{
    m_shared->formatter.releaseModels();
}

void DictationCoordinator::runGuardedPipeline(const std::shared_ptr<Shared>& shared, const Run& run)
{
    try {
        runPipeline(shared, run);
    } catch (const CancelledError&) {
        // Shut down mid-dictation: nobody is left to tell.
    } catch (...) {
        // Whatever else escapes the pipeline still ends the dictation, or no later one could start.
        try {
            // The report goes through the main thread too, and a shutdown can cut it short; that
            // CancelledError is swallowed like the one above.
            reportFailure(shared, run.session, describeError(std::current_exception()));
        } catch (const CancelledError&) {
        }
    }
}

// Runs on a worker, one blocking step after another. After the slow steps it compares the
// dictation number, so a cancel takes effect at the next check and not in the middle of a step.
void DictationCoordinator::runPipeline(const std::shared_ptr<Shared>& shared, const Run& run)
{
    // Blocks while the tail is recorded, which catches the end of a word spoken as the key goes
    // up. A cancel may arrive meanwhile, hence the check right after it.
    const AudioSamples samples = shared->recorder.stop(kTailSeconds, run.recording);
    if (!shared->isCurrent(run.session))
        return;
    mlog(QStringLiteral("⏹ stopped — captured %1 samples @ %2 Hz (incl. 250ms tail); %3…")
             .arg(samples.size())
             .arg(qint64(kSpeechSampleRate))
             .arg(run.warm ? QStringLiteral("transcribing") : QStringLiteral("model still loading — warming up")));

    TranscriptionResult result;
    try {
        // A cancel or the shutdown stops the decode; the pipeline task itself runs on to its end.
        std::stop_source stop = run.transcribeStop;
        // Ties the shutdown's stop token to the decode's stop source, so either one can end the
        // decode.
        const std::stop_callback quitting(CurrentTask::stopToken(), [stop]() mutable { stop.request_stop(); });
        // transcribeHinted() takes no token, so the decode's token is made the current one. It
        // applies only inside this block; later steps run under the task's own token again.
        const CurrentTask::Scope scope(stop.get_token());
        result = shared->transcriber.transcribeHinted(samples, kSpeechSampleRate);
    } catch (const std::exception& error) {
        // A CancelledError counts as the user's cancel only when the number has moved on. Other
        // errors go to reportFailure(), which logs them but leaves the state alone if the
        // dictation is out of date.
        if (!shared->isCurrent(run.session) && dynamic_cast<const CancelledError*>(&error)) {
            mlog(QStringLiteral("✕ cancelled — transcription stopped."));
            return;
        }
        reportFailure(shared, run.session, describeError(error));
        return;
    }
    // A finished decode proves that the model is loaded, so an earlier failed or preparing state
    // is corrected. This comes before the check below because it holds for a cancelled dictation
    // as well.
    shared->onMain([](DictationCoordinator& self) {
        if (self.m_speechModelState != SpeechModelState::ready)
            self.setSpeechModelState(SpeechModelState::ready);
    });
    if (!shared->isCurrent(run.session)) {
        mlog(QStringLiteral("✕ cancelled — discarding transcript (%1 chars).").arg(characters(result.text)));
        return;
    }
    mlog(QStringLiteral("📝 transcribed → (%1 chars)").arg(characters(result.text)));
    if (!result.lowConfidenceWords.isEmpty())
        mlog(QStringLiteral("💡 cleanup hints: %1 word(s)").arg(result.lowConfidenceWords.size()));

    // Compares the number and changes the state in one main-thread call, so that no cancel can
    // fall between the two. False also when the coordinator is gone.
    const bool formatting = shared->onMain([&run](DictationCoordinator& self) {
        if (self.m_session != run.session)
            return false;
        self.setState(DictationState::formatting);
        return true;
    });
    if (!formatting)
        return;

    FormattingStyle style = shared->personalization.defaultStyle();
    std::optional<TargetContext> target;
    if (run.contextTask) {
        // The capture began in start(), so it has had the whole recording and decode to finish.
        const TargetContext captured = run.contextTask->wait();
        // Read again, because the setting may have changed since the key was pressed.
        const bool matchSites
            = shared->onMain([&run](DictationCoordinator& self) { return self.siteMatching(run.destination); });
        // The user may have switched windows while speaking; the style has to suit the place the
        // text will go to now.
        const TargetContext refreshed = shared->inspector.refresh(captured, matchSites);
        if (!(refreshed == captured))
            mlog(QStringLiteral("🎯 target changed mid-dictation (%1 → %2)")
                     .arg(nameOrQuestionMark(captured.appName), nameOrQuestionMark(refreshed.appName)));
        target = refreshed;
        // Only inserted text takes a profile's style. For the bubble and the day the default style
        // stays, although the bubble's callback still gets the target.
        if (run.destination.kind == Destination::Kind::insert) {
            if (const std::optional<FormattingProfile> profile = shared->personalization.resolve(refreshed)) {
                style = profile->style;
                const QString app = refreshed.appName ? *refreshed.appName : nameOrQuestionMark(refreshed.bundleID);
                mlog(QStringLiteral("🎯 style “%1” (%2) for %3%4")
                         .arg(profile->name, style.summary(), app,
                             refreshed.host ? QStringLiteral(" · site") : QString()));
            }
        }
    }

    // The order matters: shortcuts are expanded first so that custom terms inside their text are
    // protected too, and the terms are masked before the formatter could reword them.
    const QString expanded = TextShortcutExpander::apply(result.text, shared->shortcuts.snapshot());
    if (expanded != result.text)
        mlog(QStringLiteral("🔤 snippet expanded → (%1 chars)").arg(characters(expanded)));
    const CustomTermPreserver::Protected masked = shared->preserver.protect(expanded);
    QString formatted;
    try {
        formatted = shared->formatter.format(masked.masked, result.lowConfidenceWords, style);
    } catch (const std::exception& error) {
        // Ends the dictation without delivering the raw transcript. The state is still formatting,
        // so this is reported as formattingFailed.
        reportFailure(shared, run.session, describeError(error));
        return;
    }
    // Undoes the masking with the map that protect() returned for this very text.
    const QString finalText = CustomTermPreserver::restore(formatted, masked.map, expanded);
    // Compared with the raw transcript, so a shortcut expansion alone also counts as a change.
    if (finalText != result.text)
        mlog(QStringLiteral("✨ cleaned → (%1 chars)").arg(characters(finalText)));
    else
        mlog(QStringLiteral("✨ cleanup left text unchanged")
            + (style == FormattingStyle::standard() ? QString() : QStringLiteral(" — style did NOT visibly apply")));

    // The last point at which a cancel can still hold the text back.
    if (!shared->isCurrent(run.session)) {
        mlog(QStringLiteral("✕ cancelled — discarding transcript (%1 chars).").arg(characters(finalText)));
        return;
    }

    // Whitespace alone counts as nothing said, so neither the finish hook nor a destination sees
    // it.
    if (Text::trimmedWhitespaceAndNewlines(finalText).isEmpty()) {
        mlog(QStringLiteral("📝 empty transcript — nothing to deliver"));
        shared->onMain([&run](DictationCoordinator& self) {
            if (self.m_session != run.session)
                return;
            // Idle comes before the callback, so that its handler may start a new dictation.
            self.setState(DictationState::idle);
            if (self.onEmptyResult)
                self.onEmptyResult();
        });
        return;
    }

    // From here the result is delivered even if the dictation is cancelled meanwhile; only its
    // state changes are skipped. It is recorded first, so that a quit during the paste cannot lose
    // it; the keychain writes of that recording are queued, never waited for.
    const double hookStarted = shared->clock.uptime();
    // Length of the recording, tail included: at a rate of 16000, 40000 samples are 2.5 seconds.
    const double audioSeconds = double(samples.size()) / kSpeechSampleRate;
    // No comparison of the number here, unlike in the state changes: the text is recorded even
    // after a late cancel.
    shared->onMain([&](DictationCoordinator& self) {
        if (self.onFinished)
            self.onFinished(finalText, target, audioSeconds);
    });
    const double hookSeconds = shared->clock.uptime() - hookStarted;
    // The hook holds up the paste, so a slow one is logged: 0.08 seconds appears as 80ms.
    if (hookSeconds > 0.05)
        mlog(QStringLiteral("⏱ finish hook (history/usage) took %1ms before the paste")
                 .arg(qint64(hookSeconds * 1000.0)));

    const int length = characters(finalText);
    switch (run.destination.kind) {
    case Destination::Kind::bubble:
        mlog(QStringLiteral("🫧 captured %1 characters → floating bubble").arg(length));
        shared->onMain([&](DictationCoordinator& self) {
            if (self.onTranscript)
                self.onTranscript(finalText, target);
        });
        break;
    case Destination::Kind::day:
        mlog(QStringLiteral("🗓 captured %1 characters ").arg(length) + destinationLabel(run.destination));
        // The day callback gets the day target instead of the application context.
        shared->onMain([&](DictationCoordinator& self) {
            if (self.onDayTranscript)
                self.onDayTranscript(finalText, run.destination.dayTarget);
        });
        break;
    case Destination::Kind::insert: {
        shared->onMain([&run](DictationCoordinator& self) {
            // After a cancel the state may already belong to a newer dictation, so only this
            // change is skipped and the insertion goes on.
            if (self.m_session == run.session)
                self.setState(DictationState::inserting);
        });
        bool pasted = false;
        std::optional<InsertionOutcome> outcome;
        try {
            // The inserter is told about sentence capitals only when the style asks for them and
            // is not meant for code.
            const bool sentenceCapitals
                = style.capitalization == FormattingStyle::Capitalization::sentence && !style.codeMode;
            outcome = shared->inserter.insert(finalText, TextInserter::Hints {sentenceCapitals, run.caretReading});
            // Chooses the log line only; each outcome but `pasted` leads to onPasteFailed below.
            switch (*outcome) {
            case InsertionOutcome::pasted:
                mlog(QStringLiteral("📋 pasted %1 characters").arg(length));
                pasted = true;
                break;
            case InsertionOutcome::secureField:
                mlog(QStringLiteral("📋 password field focused — offering to copy %1 characters").arg(length));
                break;
            case InsertionOutcome::secureFieldUnanswered:
                mlog(QStringLiteral("📋 password field not ruled out — offering to copy %1 characters").arg(length));
                break;
            case InsertionOutcome::unconfirmed:
                mlog(QStringLiteral("📋 paste not confirmed — offering to copy %1 characters").arg(length));
                break;
            case InsertionOutcome::noEditableField:
                mlog(QStringLiteral("📋 no editable field focused — offering to copy %1 characters").arg(length));
                break;
            case InsertionOutcome::targetUnchanged:
                mlog(
                    QStringLiteral("📋 target did not change after paste — offering to copy %1 characters").arg(length));
                break;
            }
        } catch (const std::exception& error) {
            mlog(QStringLiteral("📋 paste event failed — offering to copy %1 characters: ").arg(length)
                + describeError(error));
        }
        // `outcome` is empty when the insertion threw, which lets the callback tell an exception
        // from a refused paste. Neither ends the dictation as a failure, since the text can still
        // be copied.
        if (!pasted) {
            shared->onMain([&](DictationCoordinator& self) {
                if (self.onPasteFailed)
                    self.onPasteFailed(finalText, outcome);
            });
        }
        break;
    }
    }

    // All three destinations end here. Without the comparison, a dictation cancelled during its
    // delivery would reset one started since.
    shared->onMain([&run](DictationCoordinator& self) {
        if (self.m_session == run.session)
            self.setState(DictationState::idle);
    });
}

// Logs the error in any case, but changes state and calls back only for the current dictation. The
// failure's kind is taken from the state, which shows the step that was running, so the pipeline
// must set each state before that step begins.
void DictationCoordinator::reportFailure(
    const std::shared_ptr<Shared>& shared, qint64 session, const QString& description)
{
    mlog(QStringLiteral("✗ pipeline error: ") + description);
    shared->onMain([session](DictationCoordinator& self) {
        if (self.m_session != session)
            return;
        DictationFailure failure = DictationFailure::transcriptionFailed;
        switch (self.m_state) {
        case DictationState::warmingUp:
            // The model was still loading when this dictation stopped, so the model itself is
            // marked failed, and a later prewarm() may try again.
            self.setSpeechModelState(SpeechModelState::failed);
            failure = DictationFailure::speechModelUnavailable;
            break;
        case DictationState::idle:
        case DictationState::recording:
        case DictationState::transcribing:
            failure = DictationFailure::transcriptionFailed;
            break;
        case DictationState::formatting:
            failure = DictationFailure::formattingFailed;
            break;
        case DictationState::inserting:
            failure = DictationFailure::insertionFailed;
            break;
        }
        // Back to idle first, so that the failure handler finds the coordinator ready for a new
        // start.
        self.setState(DictationState::idle);
        if (self.onFailure)
            self.onFailure(failure);
    });
}

// Announces each call, even if the state is the same, and runs the listener before returning.
// Members a listener might read have to be up to date beforehand.
void DictationCoordinator::setState(DictationState state)
{
    m_state = state;
    if (onStateChange)
        onStateChange(m_state, m_destination);
}

// Unlike setState(), stays silent when nothing changes, so callers may report the same state
// repeatedly.
void DictationCoordinator::setSpeechModelState(SpeechModelState state)
{
    if (m_speechModelState == state)
        return;
    m_speechModelState = state;
    if (onSpeechModelStateChange)
        onSpeechModelStateChange(m_speechModelState);
}

// Cancels both look-ahead tasks of the dictation, the context capture and the caret reading;
// either may be absent.
void DictationCoordinator::dropContextTask()
{
    if (m_contextTask)
        m_contextTask->cancel();
    m_contextTask.reset();
    if (m_caretReading)
        m_caretReading->cancel();
    m_caretReading.reset();
}

// Off for the bubble and the day whatever the setting says, since only an insertion takes its
// style from the target.
bool DictationCoordinator::siteMatching(Destination destination) const
{
    return destination.kind == Destination::Kind::insert
        && m_shared->defaults.boolean(PersonalizationSettingsKeys::siteMatching).valueOr(false);
}
