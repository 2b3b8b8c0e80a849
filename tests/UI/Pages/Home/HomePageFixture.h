#pragma once

#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakeReduceMotion.h"
#include "Platform/Http/CurlHttpClient.h"
#include "UI/AppModelFixture.h"
#include "UI/Control/ControlPageServices.h"
#include "UI/Pages/Home/HomePage.h"
#include "UI/Pages/Styles/FaviconLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

// A home page over the model of AppModelFixture, with the permissions and the usage set by the
// test, a notes store and a clipboard of its own.
struct HomePageFixture
{
    HomePageFixture()
        : notes(app.base.clock, app.dir.filePath(QStringLiteral("notes")))
    {
        app.makeModel();
    }

    AppModel& model() { return *app.model; }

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

    void grant(bool microphone, bool accessibility)
    {
        app.microphone.authorization
            = microphone ? MicrophoneAuthorization::authorized : MicrophoneAuthorization::notDetermined;
        app.accessibility.trusted = accessibility;
        model().refreshPermissions();
    }

    // A page shown in a window `width` wide.
    HomePage& show(int width = 1000, int height = 800)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        page = new HomePage(
            services(), [this] { ++settingsOpened; }, HomePageLayout {}, window.get());
        page->resize(width, height);
        window->show();
        return *page;
    }

    void render(const QString& name)
    {
        const QString renders = qEnvironmentVariable("MIRVANE_RENDER_DIR");
        if (renders.isEmpty() || !window)
            return;
        QDir().mkpath(renders);
        // Lets queued layout passes and child shows land before the grab.
        QCoreApplication::processEvents();
        window->grab().save(renders + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    AppModelFixture app;
    FakeReduceMotion reduceMotion;
    FakePasteboard pasteboard;
    CurlHttpClient http;
    // Nothing to fetch: the pages' sites keep their globes.
    FaviconLoader favicons {{http, app.base.tasks, app.base.main, app.dir.filePath(QStringLiteral("icons")),
        [](const QString&) { return QList<QUrl> {}; }}};
    BubbleNotesStore notes;
    std::unique_ptr<QWidget> window;
    HomePage* page = nullptr;
    int settingsOpened = 0;
};
