#pragma once

#include "Fakes/FakeLoginItem.h"
#include "Fakes/FakeReduceMotion.h"
#include "UI/AppModelFixture.h"
#include "UI/Pages/Settings/SettingsPage.h"
#include "UI/Pages/Settings/StartAtLoginActions.h"
#include "UI/Theme/Theme.h"
#include "support/Screenshots.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>

// The settings page over the real model, permissions and account manager, with fakes at the
// platform seams; `loginItem` may be replaced by the real one before the page is made.
struct SettingsFixture
{
    explicit SettingsFixture(const QUrl& signInPage = QUrl(QStringLiteral("https://mirvane.example/login")))
    {
        app.config.signInURL = signInPage;
        app.makeModel();
    }
    ~SettingsFixture()
    {
        page.reset();
        app.base.tasks.shutdown();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppModel& model() { return *app.model; }

    SettingsPage& makePage(LoginItem* item = nullptr)
    {
        startAtLogin = std::make_unique<StartAtLoginActions>(
            model(), item ? *item : loginItem, app.base.defaults, app.base.tasks, app.base.main);
        page = std::make_unique<SettingsPage>(SettingsPageServices {
            .model = model(),
            .permissions = app.permissions,
            .account = *app.account,
            .sounds = app.sounds,
            .startAtLogin = *startAtLogin,
            .defaults = app.base.defaults,
            .reduceMotion = reduceMotion,
            .tasks = app.base.tasks,
            .mainQueue = app.base.main,
            .installLocation = [this] { return location; },
            .quit = [this] { ++quits; },
        });
        return *page;
    }

    // Shown at `width`, with every layout pass done.
    void show(int width = 1100, int height = 900)
    {
        page->resize(width, height);
        page->show();
        settle();
    }

    static void settle()
    {
        // Layout requests travel up one parent per round.
        for (int round = 0; round < 8; ++round)
            QCoreApplication::processEvents();
    }

    template <typename T = QAbstractButton> T* find(const QString& name) const { return page->findChild<T*>(name); }

    static void click(QAbstractButton* button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Renders the page into the screenshot folder.
    void shoot(const QString& name)
    {
        if (!Screenshots::wanted())
            return;
        // On the control window's paper, as the page is shown there.
        QPixmap shot(page->size());
        shot.fill(Theme::color(Theme::paper, page.get()));
        page->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        Screenshots::save(shot.toImage(), name);
    }

    AppModelFixture app;
    FakeLoginItem loginItem;
    FakeReduceMotion reduceMotion;
    InstallLocation location = InstallLocation::applications;
    int quits = 0;
    std::unique_ptr<StartAtLoginActions> startAtLogin;
    std::unique_ptr<SettingsPage> page;
};
