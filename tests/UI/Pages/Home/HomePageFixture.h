#pragma once

#include "UI/Control/ControlPagesFixture.h"
#include "UI/Pages/Home/HomePage.h"

#include <QPlainTextEdit>
#include <QWidget>

// A home page over the model of AppModelFixture, with the permissions and the usage set by the
// test.
struct HomePageFixture : ControlPagesFixture
{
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

    // A dictation from its start to its end, as the coordinator reports it: counted, then
    // pasted into `field` when one is given.
    void dictate(const QString& text, QPlainTextEdit* field)
    {
        model().setState(DictationState::recording);
        model().setState(DictationState::transcribing);
        model().recordTranscript(text, std::nullopt, 1);
        model().setState(DictationState::inserting);
        if (field)
            field->insertPlainText(text);
        model().setState(DictationState::idle);
    }

    void render(const QString& name)
    {
        if (window)
            ControlPagesFixture::render(*window, name);
    }

    std::unique_ptr<QWidget> window;
    HomePage* page = nullptr;
    int settingsOpened = 0;
};
