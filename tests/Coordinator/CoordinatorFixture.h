/*
 * Turns what the coordinator reports into one ordered list of short texts, so a test can compare
 * the whole course of a dictation with a list of strings. The constructor connects the
 * coordinator's callbacks and the inserter's to note(), and takeEvents() hands the list over and
 * empties it. The remaining helpers pass this fixture's coordinator to the base class, which runs
 * the dictation steps.
 */
#pragma once

#include "Coordinator/CoordinatorServices.h"
#include "Fakes/FakeTextFormatter.h"

#include <QStringList>

#include <mutex>

// A coordinator over the real recorder, stores and inspector, with fakes at the engine and
// platform seams and a main queue that the test runs by hand.
struct CoordinatorFixture : CoordinatorServices
{
    explicit CoordinatorFixture(const QString& defaultsPath)
        : CoordinatorServices(defaultsPath)
    {
        coordinator.onStateChange = [this](DictationState state, DictationDestination) { note(stateName(state)); };
        coordinator.onFailure
            = [this](DictationFailure failure) { note(QStringLiteral("failure %1").arg(int(failure))); };
        coordinator.onEmptyResult = [this] { note(QStringLiteral("empty")); };
        coordinator.onPasteFailed = [this](const QString& text, std::optional<InsertionOutcome>) {
            note(QStringLiteral("paste failed: ") + text);
        };
        // The target is kept beside the log, because the event text has no room for it. It stays
        // set until the next finished dictation, even when the events are taken.
        coordinator.onFinished = [this](const QString& text, const std::optional<TargetContext>& target, double) {
            note(QStringLiteral("finished: ") + text);
            finishedTarget = target;
        };
        coordinator.onTranscript = [this](const QString& text, const std::optional<TargetContext>&) {
            note(QStringLiteral("bubble: ") + text);
        };
        coordinator.onDayTranscript = [this](const QString& text, DayVoiceTarget target) {
            note(QStringLiteral("day %1: ").arg(int(target)) + text);
        };
        // Logging the insertion in the same list shows where it falls among the state changes.
        inserter.onInsert = [this](const QString& text) { note(QStringLiteral("insert: ") + text); };
    }
    // As the composition root does: the tasks end before the services they use.
    ~CoordinatorFixture() { tasks.shutdown(); }

    static QString stateName(DictationState state)
    {
        // The state's numeric value is the index, so the names must follow the enum's order, with
        // one entry for each state.
        static const char* names[] = {"idle", "recording", "warmingUp", "transcribing", "formatting", "inserting"};
        return QString::fromLatin1(names[int(state)]);
    }

    void note(const QString& event)
    {
        // The lock allows events to be noted from another thread while the test takes the list.
        std::lock_guard lock(mutex);
        events << event;
    }
    QStringList takeEvents()
    {
        std::lock_guard lock(mutex);
        // Each call returns just the events since the previous one, so a test can check a
        // dictation step by step.
        return std::exchange(events, {});
    }

    bool record(DictationDestination destination, std::size_t samples)
    {
        return CoordinatorServices::record(coordinator, destination, samples);
    }
    bool runUntilIdle() { return CoordinatorServices::runUntilIdle(coordinator); }
    bool dictate(DictationDestination destination = DictationDestination::insert(), std::size_t samples = 8000)
    {
        return CoordinatorServices::dictate(coordinator, destination, samples);
    }

    FakeTextFormatter formatter;
    // Declared after the formatter it is given; the other services come from the base class and
    // are already constructed.
    DictationCoordinator coordinator {recorder, transcriber, formatter, inserter, preserver, personalization, shortcuts,
        inspector, defaults, main, tasks, clock};
    std::optional<TargetContext> finishedTarget;

private:
    std::mutex mutex;
    QStringList events;
};
