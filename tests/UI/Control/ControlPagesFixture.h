/*
 * Builds the service bundles that the control window's pages take, with fakes for the login item
 * and the motion setting and the rest borrowed from the app fixture. services() gives the basic
 * bundle, and everyPage() adds pointers to the page and settings bundles kept as members. The
 * bundles refer to the fixture's own members, so it must outlive any page made from them.
 */
#pragma once

#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/FakeLoginItem.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakeReduceMotion.h"
#include "Platform/Http/CurlHttpClient.h"
#include "UI/AppModelFixture.h"
#include "UI/Control/ControlPageServices.h"
#include "UI/Pages/PageServices.h"
#include "UI/Pages/Settings/SettingsPageServices.h"
#include "UI/Pages/Settings/StartAtLoginActions.h"
#include "UI/Pages/Styles/FaviconLoader.h"
#include "support/Screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// The control window's pages over the model of AppModelFixture, acting on the model's own notes
// store and clipboard.
struct ControlPagesFixture
{
    // Background tasks are stopped first, while the members they may use still exist. Objects
    // waiting on deleteLater() are then deleted here, since no event loop may run again to do it.
    ~ControlPagesFixture()
    {
        app.base.tasks.shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppModel& model() { return madeModel; }

    ControlPageServices services()
    {
        return {
            .model = model(),
            .permissions = app.permissions,
            .defaults = app.base.defaults,
            .reduceMotion = reduceMotion,
            .clock = app.base.clock,
            .mainQueue = app.base.main,
            .pasteboard = pasteboard,
            .favicons = favicons,
            .notes = &notes,
        };
    }

    // With the real notes, history, plugins and settings pages instead of their placeholders.
    ControlPageServices everyPage()
    {
        // With these two pointers left unset, as services() leaves them, the window shows
        // placeholders.
        ControlPageServices made = services();
        made.pages = &pages;
        made.settings = &settings;
        return made;
    }

    static void render(QWidget& widget, const QString& name) { Screenshots::save(widget, name); }

    // Declared first because the members below are initialised from it in order; it is also
    // destroyed last.
    AppModelFixture app;
    AppModel& madeModel = app.makeModel();
    // Aliases, not copies: a test that changes the store or clipboard here changes what the model
    // sees.
    BubbleNotesStore& notes = *app.notes;
    FakePasteboard& pasteboard = app.pasteboard;
    FakeReduceMotion reduceMotion;
    CurlHttpClient http;
    // Nothing to fetch: the pages' sites keep their globes.
    FaviconLoader favicons {{http, app.base.tasks, app.base.main, app.dir.filePath(QStringLiteral("icons")),
        [](const QString&) { return QList<QUrl> {}; }}};
    // Shares the model, store and clipboard with services(), so an edit on one page is visible to
    // the others. The image callback is left empty.
    PageServices pages {
        .model = madeModel,
        .coordinator = app.base.coordinator,
        .notesStore = notes,
        .bubbleController = *app.bubble,
        .historyStore = app.history,
        .defaults = app.base.defaults,
        .pasteboard = pasteboard,
        .mainQueue = app.base.main,
        .clock = app.base.clock,
        .tasks = app.base.tasks,
        .showNoteImage = {},
    };
    FakeLoginItem loginItem;
    StartAtLoginActions startAtLogin {madeModel, loginItem, app.base.defaults, app.base.tasks, app.base.main};
    // quit is a function that does nothing, so a page can call it without ending the test run.
    SettingsPageServices settings {
        .model = madeModel,
        .permissions = app.permissions,
        .account = *app.account,
        .sounds = app.sounds,
        .startAtLogin = startAtLogin,
        .defaults = app.base.defaults,
        .reduceMotion = reduceMotion,
        .tasks = app.base.tasks,
        .mainQueue = app.base.main,
        .installLocation = {},
        .quit = [] {},
    };
};
