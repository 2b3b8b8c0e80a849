#pragma once

#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakeReduceMotion.h"
#include "Platform/Http/CurlHttpClient.h"
#include "UI/AppModelFixture.h"
#include "UI/Control/ControlPageServices.h"
#include "UI/Pages/Styles/FaviconLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// The control window's pages over the model of AppModelFixture, acting on the model's own notes
// store and clipboard.
struct ControlPagesFixture
{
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

    // Saves `widget` as <name>.png in $MIRVANE_RENDER_DIR when that is set.
    static void render(QWidget& widget, const QString& name)
    {
        const QString renders = qEnvironmentVariable("MIRVANE_RENDER_DIR");
        if (renders.isEmpty())
            return;
        QDir().mkpath(renders);
        // Lets queued layout passes and child shows land before the grab.
        QCoreApplication::processEvents();
        widget.grab().save(renders + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    AppModelFixture app;
    AppModel& madeModel = app.makeModel();
    BubbleNotesStore& notes = *app.notes;
    FakePasteboard& pasteboard = app.pasteboard;
    FakeReduceMotion reduceMotion;
    CurlHttpClient http;
    // Nothing to fetch: the pages' sites keep their globes.
    FaviconLoader favicons {{http, app.base.tasks, app.base.main, app.dir.filePath(QStringLiteral("icons")),
        [](const QString&) { return QList<QUrl> {}; }}};
};
