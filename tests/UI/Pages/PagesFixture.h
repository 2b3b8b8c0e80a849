#pragma once

#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/FakePasteboard.h"
#include "UI/AppModelFixture.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Pages/PageServices.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// The pages over the real notes, history and feedback services, with fakes at the platform
// seams. Today is noon of 1 June 2026 on the manual clock.
struct PagesFixture
{
    ~PagesFixture()
    {
        app.base.tasks.shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppModel& model() { return madeModel; }

    void grantPermissions(bool microphone = true, bool accessibility = true)
    {
        app.microphone.authorization
            = microphone ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::denied;
        app.accessibility.trusted = accessibility;
        model().refreshPermissions();
    }

    // A note dictated `daysAgo` days before now, at the clock's time of day.
    QUuid addNote(const QString& text, int daysAgo = 0, std::optional<QString> appName = std::nullopt)
    {
        const QDateTime now = app.base.clock.now();
        app.base.clock.set(now.addDays(-daysAgo));
        const std::optional<BubbleNote> note = notes.addNote(text, std::nullopt, appName);
        app.base.clock.set(now);
        return note ? note->id : QUuid();
    }

    // Renders `widget` at `size` into the screenshot folder.
    static void shoot(QWidget& widget, QSize size, const QString& name)
    {
        widget.resize(size);
        widget.show();
        // Layout requests travel up one parent per round.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::processEvents();
        Screenshots::save(widget.grab().toImage(), name);
    }

    AppModelFixture app;
    AppModel& madeModel = app.makeModel();
    // The pages act on the model's own stores and pasteboard.
    BubbleNotesStore& notes = *app.notes;
    BubbleController& bubble = *app.bubble;
    FakePasteboard& pasteboard = app.pasteboard;
    QList<QUuid> imagesShown;
    PageServices services {
        .model = madeModel,
        .coordinator = app.base.coordinator,
        .notesStore = notes,
        .bubbleController = bubble,
        .historyStore = app.history,
        .defaults = app.base.defaults,
        .pasteboard = pasteboard,
        .mainQueue = app.base.main,
        .clock = app.base.clock,
        .tasks = app.base.tasks,
        .showNoteImage = [this](const BubbleNote& note) { imagesShown.append(note.id); },
    };
};
