/*
 * Builds an application model for UI tests in steps. Making the fixture sets up the fakes, a
 * temporary folder and the services that need no saved state from a test; makeStores() then opens
 * the notes, goals and day stores, and makeModel() adds account, telemetry and the model itself.
 * The steps are separate because these objects load what was saved when they are made, so a test
 * writes files or calls signIn() first. Images to be shown and requests for a feedback service are
 * recorded for tests to check.
 */
#pragma once

#include "Backend/AccountManager.h"
#include "Backend/BackendConfig.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Coordinator/CoordinatorFixture.h"
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Engine/TranscriptHistoryStore.h"
#include "Engine/UsageTracker.h"
#include "Fakes/FakeAccessibilityPermission.h"
#include "Fakes/FakeColorScheme.h"
#include "Fakes/FakeDesktopApplications.h"
#include "Fakes/FakeDesktopSettings.h"
#include "Fakes/FakeHUDSoundPlayer.h"
#include "Fakes/FakeKeychain.h"
#include "Fakes/FakeMicrophonePermission.h"
#include "Fakes/FakePasteboard.h"
#include "Fakes/FakeWindowActivation.h"
#include "Feedback/FeedbackService.h"
#include "Permissions/PermissionsManager.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/Keychain/KeychainWriteQueue.h"
#include "Telemetry/InstallIdentity.h"
#include "Telemetry/TelemetryService.h"
#include "UI/AppModel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Theme/AppAppearance.h"

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

// The application model over the real stores and services, with fakes at the platform seams.
// The user defaults, the keychain and the notes, goals and day files can be filled before the
// model is made.
struct AppModelFixture
{
    // The defaults file lies in the temporary folder, which exists by now because dir is declared
    // before base.
    AppModelFixture()
        : base(dir.filePath(QStringLiteral("defaults.json")))
    {
    }
    // The tasks end before the services they use.
    ~AppModelFixture() { base.tasks.shutdown(); }

    // The stores read their files when they are made.
    void makeStores()
    {
        // A test may call this itself before makeModel() does; the second call keeps the stores
        // that the test already holds.
        if (notes)
            return;
        notes = std::make_unique<BubbleNotesStore>(base.clock, dir.path());
        goals = std::make_unique<DailyGoalsStore>(base.clock, dir.path());
        // The goals store is made first, since this callback reads from it. It asks for the hour
        // at each call, so a start of day changed later is picked up.
        day = std::make_unique<DayStore>([this] { return goals->dayStartHour(); }, base.clock, base.main, dir.path());
        bubble = std::make_unique<BubbleController>(
            *notes, *goals, *day, BubbleController::Services {base.clock, base.main, base.workspace, activation});
    }

    // The account manager reads its session when it is made, the model its settings.
    AppModel& makeModel()
    {
        // Call makeModel() once for a fixture: a second call would replace the account and
        // telemetry that the first model still refers to.
        makeStores();
        account = std::make_unique<AccountManager>(std::make_shared<SupabaseAccountBackend>(config, http, base.clock),
            keychain, base.main, base.tasks, base.clock);
        telemetry = std::make_unique<TelemetryService>(
            *account, identity, config, http, keychainWrites, base.main, base.tasks, base.clock);
        model = std::make_unique<AppModel>(AppModelServices {
            .coordinator = base.coordinator,
            .permissions = permissions,
            .store = base.vocabulary,
            .historyStore = history,
            .usage = usage,
            .account = *account,
            .telemetry = *telemetry,
            .personalization = base.personalization,
            .shortcuts = base.shortcuts,
            .bubbleNotesStore = *notes,
            .dailyGoalsStore = *goals,
            .dayStore = *day,
            .bubbleController = *bubble,
            .defaults = base.defaults,
            .mainQueue = base.main,
            .applications = applications,
            .sounds = sounds,
            .appearance = appearance,
            .pasteboard = pasteboard,
            .showImage =
                [this](const QImage& image, const QString& path, QWidget*, const QString& caption) {
                    // Notes what would have been shown instead of opening a window; of the image
                    // only its size is kept.
                    shownImages.append({image.size(), path, caption});
                },
            .makeFeedback =
                [this] {
                    // Counts the calls, so that a test can tell whether and how often the model
                    // asked for a feedback service.
                    ++feedbackMade;
                    return std::make_unique<FeedbackService>(
                        *account, identity, config, http, base.main, [] { return false; });
                },
        });
        return *model;
    }

    // Puts a session into the keychain, where the account manager finds it when it is made; call
    // this before makeModel(). Pass nullopt for an account without an email.
    void signIn(std::optional<QString> email)
    {
        UserSession session;
        session.userId = QStringLiteral("user-1");
        session.email = std::move(email);
        session.accessToken = QStringLiteral("access");
        session.refreshToken = QStringLiteral("refresh");
        // A day ahead of the fixture's clock, not of the real time, so the session is still valid
        // when it is read.
        session.expiresAt = base.clock.now().addDays(1);
        QString error;
        keychain.write(QString::fromLatin1(AccountManager::keychainService), QStringLiteral("session"),
            QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact), &error);
    }

    // Declared first, so that the folder is there before the objects that keep files in it and is
    // removed after them.
    QTemporaryDir dir;
    CoordinatorFixture base;
    FakeAccessibilityPermission accessibility;
    FakeMicrophonePermission microphone;
    FakeDesktopSettings desktopSettings;
    // Members are initialised in the order of their declaration, so the three fakes and base must
    // stay above this line. The same holds for the other members here that are given an earlier
    // one.
    PermissionsManager permissions {accessibility, microphone, desktopSettings, base.main, base.clock, base.defaults};
    TranscriptHistoryStore history {base.defaults, base.clock, dir.path()};
    FakeKeychain keychain;
    KeychainWriteQueue keychainWrites {keychain};
    // A fixed time zone keeps the usage days the same on every machine.
    UsageTracker usage {keychainWrites, base.clock, QTimeZone::utc()};
    CurlHttpClient http;
    // A loopback address, so that requests made by these services stay on this machine.
    BackendConfig config {QUrl(QStringLiteral("http://127.0.0.1:9")), QStringLiteral("key"), QUrl()};
    InstallIdentity identity {keychain};
    FakeDesktopApplications applications;
    FakeHUDSoundPlayer sounds;
    FakeColorScheme colorScheme;
    AppAppearance appearance {colorScheme};
    FakePasteboard pasteboard;
    FakeWindowActivation activation;
    int feedbackMade = 0;
    struct ShownImage
    {
        QSize size;
        QString path;
        QString caption;
    };
    QList<ShownImage> shownImages;
    // Filled by makeStores() and makeModel(), and empty until then. They are destroyed from the
    // last to the first: the model, then the bubble, then the day store before the goals store its
    // callback reads, and telemetry before the account.
    std::unique_ptr<AccountManager> account;
    std::unique_ptr<TelemetryService> telemetry;
    std::unique_ptr<BubbleNotesStore> notes;
    std::unique_ptr<DailyGoalsStore> goals;
    std::unique_ptr<DayStore> day;
    std::unique_ptr<BubbleController> bubble;
    std::unique_ptr<AppModel> model;
};
