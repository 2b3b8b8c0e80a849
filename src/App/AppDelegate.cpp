/*
 * Builds the application's long-lived objects, connects them through callbacks and drives launch,
 * sleep, wake and quit. The constructor makes the platform objects and most stores, while the
 * account, dictation, telemetry, day, shelf and model objects are made on first request and pull
 * in what they need. Launch installs the callbacks before the tray, window and shortcuts, so that
 * a change of the dictation state reaches the icon, the shortcuts, the recording indicator and the
 * model. Background work comes back through the main queue, and a lifetime guard drops callbacks
 * that arrive after destruction has begun.
 */
#include "App/AppDelegate.h"

#include "App/BrandStatusIcon.h"
#include "App/ControlView.h"
#include "App/DesktopApplicationsX11.h"
#include "App/DesktopFiles.h"
#include "App/FocusedWidgetText.h"
#include "App/LaunchAtLogin.h"
#include "App/LaunchAtLoginItem.h"
#include "App/MoveToLocalInstall.h"
#include "App/PlatformChoice.h"
#include "App/Relaunch.h"
#include "App/ShortcutSetupGuides.h"
#include "App/SleepWatcher.h"
#include "App/StatusNotifierItem.h"
#include "Audio/AudioInputDevices.h"
#include "Audio/AudioRecorder.h"
#include "Backend/AccountManager.h"
#include "Backend/SupabaseAccountBackend.h"
#include "Coordinator/DictationCoordinator.h"
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayStore.h"
#include "Engine/EngineSettingsKeys.h"
#include "Engine/Formatting/CloudFormatter.h"
#include "Engine/Formatting/HubBridge.h"
#include "Engine/Formatting/MergeSettings.h"
#include "Engine/Formatting/SwitchableFormatter.h"
#include "Engine/Formatting/TransformersLoader.h"
#include "Engine/Insertion/ClipboardPasteInserter.h"
#include "Engine/Insertion/CorrectionProbe.h"
#include "Engine/Insertion/FocusInspector.h"
#include "Engine/Insertion/FocusLedgers.h"
#include "Engine/Insertion/InjectedPasteKeySender.h"
#include "Engine/Insertion/PasteDeliveryVerifier.h"
#include "Engine/Insertion/TerminalPastes.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Engine/TranscriptHistoryStore.h"
#include "Engine/Transcription/AccountTokenSource.h"
#include "Engine/Transcription/BundledModels.h"
#include "Engine/Transcription/CloudRescueClient.h"
#include "Engine/Transcription/ModelChoice.h"
#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Transcription/PrimaryModelSwitch.h"
#include "Engine/Transcription/RescueTranscriber.h"
#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Engine/Transcription/SwitchableTranscriber.h"
#include "Engine/Transcription/WhisperTranscriber.h"
#include "Engine/UsageTracker.h"
#include "Engine/Vocabulary/CustomTermPreserver.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/TextShortcutStore.h"
#include "Feedback/FeedbackService.h"
#include "Input/HotkeyManager.h"
#include "Input/HotkeySetup.h"
#include "Input/InputSettingsKeys.h"
#include "Input/ShortcutAction.h"
#include "Permissions/PermissionsManager.h"
#include "Platform/Accessibility/AccessibilityAtspi.h"
#include "Platform/Accessibility/AccessibilityPermissionAtspi.h"
#include "Platform/Accessibility/FocusAccessibilityAtspi.h"
#include "Platform/AudioDevice/AudioCapturePulse.h"
#include "Platform/Events/EventTapThread.h"
#include "Platform/Events/EventTaps.h"
#include "Platform/Events/KeyInjector.h"
#include "Platform/Events/PointerInjectorX11.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Paths.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Http/CurlHttpClient.h"
#include "Platform/Keychain/KeychainWriteQueue.h"
#include "Platform/Keychain/SecretServiceKeychain.h"
#include "Platform/LanguageModel/LanguageModelRuntimeUnavailable.h"
#include "Platform/LanguageModel/TokenizerLibraryUnavailable.h"
#include "Platform/ModelHub/HubAccessToken.h"
#include "Platform/ModelHub/ModelHubClient.h"
#include "Platform/Network/NetworkMetered.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Permissions/DesktopSettingsLinux.h"
#include "Platform/Permissions/MicrophonePermissionPulse.h"
#include "Platform/Session/ColorSchemePortal.h"
#include "Platform/Session/DesktopSessionProbe.h"
#include "Platform/Session/PlatformNoticeBoard.h"
#include "Platform/Session/ReduceMotionPortal.h"
#include "Platform/Sound/SoundOutputQt.h"
#include "Platform/Speech/SpeechEngineRouter.h"
#include "Platform/Windows/OverlayWindow.h"
#include "Platform/Windows/TrayPanelX11.h"
#include "Platform/Windows/WindowActivationX11.h"
#include "Platform/Windows/WindowStackingX11.h"
#include "Platform/Windows/Workspace.h"
#include "Telemetry/InstallIdentity.h"
#include "Telemetry/TelemetryService.h"
#include "UI/AppModel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubbleImageViewer.h"
#include "UI/Bubble/NoteDragOut.h"
#include "UI/HUD/HUDSoundEffect.h"
#include "UI/HUD/HUDSounds.h"
#include "UI/HUD/RecordingHUD.h"
#include "UI/Models/ModelDownloadText.h"
#include "UI/Pages/PageServices.h"
#include "UI/Pages/Settings/SettingsPageServices.h"
#include "UI/Pages/Settings/StartAtLoginActions.h"
#include "UI/Pages/Styles/FaviconLoader.h"
#include "UI/Theme/AppAppearance.h"
#include "UI/Theme/AppearanceSetting.h"
#include "UI/Theme/ThemeStyleSheets.h"
#include "UI/Toast/CopyToast.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

namespace {

// The re-paste waits at most this many polls of the held modifiers.
constexpr int kModifierPolls = 50;
// With 50 polls of 20 ms, a modifier that stays down holds the re-paste back for about one second;
// then the paste goes ahead anyway.
constexpr double kModifierPollSeconds = 0.02;
// After another window was activated for the re-paste.
constexpr double kFocusSwitchSeconds = 0.25;
// A write takes some 15 ms; well inside the 5 s a signalled quit has.
constexpr int kKeychainWritesAtQuitMs = 2000;

void logNotice(const PlatformNotice& notice)
{
    mlog(QStringLiteral("⚠️ %1 %2").arg(notice.problem, notice.remedy));
}

} // namespace

// The order of the steps matters, because many objects are handed references to ones made earlier:
// the permissions manager, for instance, needs both permissions, the desktop settings, the main
// queue and the defaults to exist. A line moved above its dependencies would dereference an empty
// pointer. The body itself asks for none of the objects that are built on request, since their
// accessors read members filled here.
AppDelegate::AppDelegate(bool activateAtLaunch)
    : m_settings(RuntimeSettings::fromEnvironment())
    , m_backendConfig(BackendConfig::production(m_settings))
    , m_activateAtLaunch(activateAtLaunch)
{
    Clock& clock = Clock::system();
    m_defaults = std::make_unique<UserDefaults>(UserDefaults::standardPath());
    m_mainQueue = std::make_unique<QtMainQueue>();
    m_http = std::make_unique<CurlHttpClient>();
    m_keychain = std::make_unique<SecretServiceKeychain>();
    m_keychainWrites = std::make_unique<KeychainWriteQueue>(*m_keychain);
    m_eventTapThread = std::make_unique<EventTapThread>();
    m_session = DesktopSessionProbe::probe();
    m_accessibility = std::make_unique<AccessibilityAtspi>();
    m_focusAccessibility = std::make_unique<FocusAccessibilityAtspi>(m_accessibility->worker());
    // The probed session decides which backends are used. The parts are then moved into members
    // one by one, while the flags for overlays and for the talk chord stay in the local and can
    // still be read further down.
    PlatformChoice platform = PlatformChoice::forSession(m_session, *m_eventTapThread, *m_focusAccessibility);
    m_taps = std::move(platform.taps);
    m_workspace = std::move(platform.workspace);
    m_platformNotices = platform.notices;
    m_laterPlatformNotices = std::move(platform.laterNotices);
    connect(m_laterPlatformNotices.get(), &PlatformNoticeBoard::posted, this, &AppDelegate::showLaterPlatformNotice);
    // The model is fetched inside the lambda, at the time of the withdrawal. Asking for it here
    // would build the coordinator and the shelf from members that are still empty.
    connect(m_laterPlatformNotices.get(), &PlatformNoticeBoard::withdrawn, this,
        [this](const PlatformNotice& notice) { model().removeDesktopNotice(notice); });
    OverlayWindow::setOverlaysAsNotifications(platform.overlaysAsNotifications);
    m_accessibilityPermission = std::make_unique<AccessibilityPermissionAtspi>(*m_taps);
    m_microphonePermission = std::make_unique<MicrophonePermissionPulse>();
    m_desktopSettings = std::make_unique<DesktopSettingsLinux>();
    m_pasteboard = std::move(platform.clipboard);
    m_primarySelection = std::move(platform.primarySelection);
    m_keyInjector = std::move(platform.keys);
    m_pointerInjector = std::make_unique<PointerInjectorX11>();
    m_windowActivation = std::make_unique<WindowActivationX11>();
    m_windowStacking = std::make_unique<WindowStackingX11>();
    m_audioCapture = std::make_unique<AudioCapturePulse>();
    m_inputDevices = std::make_unique<AudioInputDevices>(*m_audioCapture, *m_defaults);
    m_speechEngine = std::make_unique<SpeechEngineRouter>();
    m_languageModelRuntime = std::make_unique<LanguageModelRuntimeUnavailable>();
    m_hubToken = std::make_unique<HubAccessToken>(*m_keychain, m_settings.hfToken);
    const QUrl hubEndpoint = HubDownload::endpointFrom(m_settings.hubEndpoint, m_settings.hfEndpoint);
    // The token is read when the callable is called, not copied now. The callable holds a bare
    // pointer, so the token object has to outlive both the model downloads and the model hub
    // client, which receive it.
    const HubDownload::AccessToken hubToken = [token = m_hubToken.get()] { return token->current(); };
    m_speechModels = std::make_unique<ModelDownloads>(*m_http, m_tasks, *m_defaults,
        ModelDownloads::Options {hubEndpoint, {}, [] { return NetworkMetered::isMetered(); }, hubToken});
    // The formatting model downloads as the speech models do, under the same settings.
    m_modelHub = std::make_unique<ModelHubClient>(
        *m_http, ModelHubClient::defaultCacheFolder(), hubEndpoint,
        [downloads = m_speechModels.get()] { return downloads->refusal(); }, hubToken);
    // What a model costs here is measured once, when it has landed.
    m_speechModels->addReadyListener(
        [this](const QString& name) { ModelChoice::measureSpeed(*m_speechEngine, *m_defaults, name); });
    m_modelDownloader = std::make_unique<HubBridge>(*m_modelHub);
    m_tokenizerLibrary = std::make_unique<TokenizerLibraryUnavailable>();
    m_tokenizerLoader = std::make_unique<TransformersLoader>(*m_tokenizerLibrary);
    m_colorScheme = std::make_unique<ColorSchemePortal>();
    m_appearance = std::make_unique<AppAppearance>(*m_colorScheme);
    m_soundOutput = std::make_unique<SoundOutputQt>();
    m_sounds = std::make_unique<HUDSounds>(*m_soundOutput);
    m_applications = std::make_unique<DesktopApplicationsX11>(*m_workspace);
    m_installIdentity = std::make_unique<InstallIdentity>(*m_keychain);

    m_permissions = std::make_unique<PermissionsManager>(
        *m_accessibilityPermission, *m_microphonePermission, *m_desktopSettings, *m_mainQueue, clock, *m_defaults);
    m_vocabStore = std::make_unique<CustomVocabularyStore>(*m_defaults);
    m_personalizationStore = std::make_unique<PersonalizationStore>(
        *m_defaults, [this](const QString& id) { return m_workspace->isApplicationInstalled(id); });
    m_shortcutStore = std::make_unique<TextShortcutStore>(*m_defaults);
    m_recorder = std::make_unique<AudioRecorder>(*m_audioCapture, *m_inputDevices, *m_mainQueue, clock);
    m_historyStore = std::make_unique<TranscriptHistoryStore>(*m_defaults, clock, Paths::applicationSupport());
    m_usageTracker = std::make_unique<UsageTracker>(*m_keychainWrites, clock);
    m_backendAPI = std::make_shared<SupabaseAccountBackend>(m_backendConfig, *m_http, clock);
    m_focusLedgers = std::make_unique<FocusLedgers>();
    m_terminalPastes = std::make_unique<TerminalPastes>();
    m_ownFocusedField = std::make_unique<FocusedWidgetText>();
    m_focusInspector
        = std::make_unique<FocusInspector>(*m_focusAccessibility, *m_workspace, *m_mainQueue, clock, *m_focusLedgers);
    m_deliveryVerifier = std::make_unique<PasteDeliveryVerifier>(*m_focusAccessibility, clock);
    m_correctionProbe = std::make_unique<CorrectionProbe>(
        *m_focusAccessibility, clock, m_tasks, CorrectionProbe::isEnabledIn(m_settings.learnProbe));
    m_pasteKeys = std::make_unique<InjectedPasteKeySender>(*m_keyInjector);
    // This inserter serves the re-paste and the dragging out of notes; dictation gets a second one
    // when the coordinator is built. Both are given the same focus inspector, verifier, probe, key
    // sender and terminal pastes, so a change to one of those shared objects touches both ways of
    // inserting.
    m_pasteInserter = std::make_unique<ClipboardPasteInserter>(*m_focusInspector, *m_deliveryVerifier,
        *m_correctionProbe, *m_pasteboard, *m_primarySelection, *m_pasteKeys, *m_mainQueue, m_tasks, clock,
        *m_terminalPastes, m_ownFocusedField.get());
    // The delegate passes itself as the host before its constructor has finished. Host calls that
    // reach the model need members created further down, such as the notes and goals stores, so
    // they must not be made while the shortcut setup is being constructed.
    m_hotkeySetup = std::make_unique<HotkeySetup>(*this, *m_permissions, *m_taps, *m_mainQueue, clock, *m_defaults);
    if (platform.talkHoldChord)
        m_hotkeySetup->addTalkHoldChord();
    m_hud = std::make_unique<RecordingHUD>(RecordingHUD::Services {
        *m_mainQueue, clock, *m_defaults, *m_sounds, m_workspace.get(), [] { return QPointF(QCursor::pos()); }});
    m_copyToast = std::make_unique<CopyToast>(
        CopyToast::Services {*m_mainQueue, *m_pasteboard, [] { return QPointF(QCursor::pos()); }});
    m_bubbleNotesStore = std::make_unique<BubbleNotesStore>(clock, Paths::applicationSupport());
    m_dailyGoalsStore = std::make_unique<DailyGoalsStore>(clock, Paths::applicationSupport());
}

// Closes the ways back into this object before a member is destroyed: guarded callbacks first,
// then the shelf's signal and posted events, then the tasks. The members go only after this body
// ends, and the re-paste task works with raw pointers to some of them, so the shutdown of the
// tasks cannot be left to a later point.
AppDelegate::~AppDelegate()
{
    m_guard.revoke();
    // Tearing down the members below can turn the event loop (an audio sink's close does), and
    // the shelf's queued change must not reach this half-destroyed object then.
    disconnect(m_bubbleNotesStore.get(), nullptr, this, nullptr);
    // Disconnecting stops new signals only. A queued call that already sits in the event loop is a
    // posted event and has to be removed separately.
    QCoreApplication::removePostedEvents(this);
    m_tasks.shutdown();
}

AccountManager& AppDelegate::accountManager()
{
    if (!m_accountManager)
        m_accountManager
            = std::make_unique<AccountManager>(m_backendAPI, *m_keychain, *m_mainQueue, m_tasks, Clock::system());
    return *m_accountManager;
}

// Builds the dictation chain from the inside out: the Parakeet and Whisper transcribers go into a
// switch, the switch and the cloud client into the rescue transcriber, and that one into the
// coordinator together with the recorder, formatter and inserter. The early return tests the
// member that is set last, so nothing called from this body may ask for the coordinator again, or
// the chain would be built a second time.
DictationCoordinator& AppDelegate::coordinator()
{
    if (m_coordinator)
        return *m_coordinator;
    Clock& clock = Clock::system();
    AccountManager& account = accountManager();
    // The models chosen in Settings, where no variable names one.
    const RuntimeSettings speech = ModelChoice::applied(m_settings, *m_defaults);
    auto whisper = std::make_unique<WhisperTranscriber>(*m_speechEngine, m_tasks, speech, m_speechModels.get());
    // Taken before the pointer is moved into the switchable transcriber. The object keeps its
    // address, so the model switch can still reach it, whereas the local pointer is null after the
    // move.
    WhisperTranscriber& whisperTranscriber = *whisper;
    auto primary
        = std::make_unique<SwitchableTranscriber>(std::make_unique<ParakeetTranscriber>(*m_speechEngine, *m_vocabStore,
                                                      *m_defaults, m_tasks, speech, m_speechModels.get()),
            std::move(whisper), speech);
    // A choice in Settings takes effect at once.
    m_primaryModelSwitch = std::make_unique<PrimaryModelSwitch>(
        *primary, whisperTranscriber, m_speechModels.get(), *m_defaults, m_settings);
    auto tokens = std::make_shared<AccountTokenSource>(account);
    // The rescue client keeps a reference to its token source, which lives as long as it does.
    struct OwningRescueClient final : CloudTranscription
    {
        OwningRescueClient(std::shared_ptr<AccountTokenSource> source, BackendConfig config, const HttpClient& http)
            : tokens(std::move(source))
            , client(*tokens, std::move(config), http)
        {
        }
        QString transcribe(const AudioSamples& samples, double sampleRate) override
        {
            return client.transcribe(samples, sampleRate);
        }
        // Members are initialised in the order of their declaration and destroyed in reverse. With
        // the token source first, it exists when the client is given its reference and is still
        // there when the client goes; swapping these two lines would break both.
        std::shared_ptr<AccountTokenSource> tokens;
        CloudRescueClient client;
    };
    // The switchable transcriber changes its owner here but not its address, so the reference
    // given to the model switch still holds. It ends when the rescue transcriber is destroyed.
    m_transcriber = std::make_unique<RescueTranscriber>(std::move(primary),
        std::make_unique<OwningRescueClient>(tokens, m_backendConfig, *m_http), m_tasks, DictationMode::onDevice,
        m_settings);
    // The recorder was made in the constructor, before there was a transcriber, so the link
    // between the two is closed here.
    m_recorder->setListener(m_transcriber->recordingListener());
    m_cloudFormatter = std::make_unique<CloudFormatter>(account, m_backendConfig, *m_http, *m_defaults, clock);
    m_formatter = std::make_unique<SwitchableFormatter>(*m_cloudFormatter, account, m_vocabStore.get(),
        MergeRefiner::Dependencies {*m_languageModelRuntime, *m_modelDownloader, *m_tokenizerLoader, m_defaults.get(),
            MergeSettings::fromEnvironment(), clock, *m_mainQueue, {}},
        *m_defaults, *m_mainQueue);
    m_dictationInserter = std::make_unique<ClipboardPasteInserter>(*m_focusInspector, *m_deliveryVerifier,
        *m_correctionProbe, *m_pasteboard, *m_primarySelection, *m_pasteKeys, *m_mainQueue, m_tasks, clock,
        *m_terminalPastes, m_ownFocusedField.get());
    m_termPreserver = std::make_unique<CustomTermPreserver>(*m_vocabStore);
    m_targetInspector = std::make_unique<ActiveTargetInspector>(*m_mainQueue, *m_workspace, *m_accessibility);
    m_coordinator = std::make_unique<DictationCoordinator>(*m_recorder, *m_transcriber, *m_formatter,
        *m_dictationInserter, *m_termPreserver, *m_personalizationStore, *m_shortcutStore, *m_targetInspector,
        *m_defaults, *m_mainQueue, m_tasks, clock);
    return *m_coordinator;
}

TelemetryService& AppDelegate::telemetry()
{
    if (!m_telemetry) {
        m_telemetry = std::make_unique<TelemetryService>(accountManager(), *m_installIdentity, m_backendConfig, *m_http,
            *m_keychainWrites, *m_mainQueue, m_tasks, Clock::system(), m_settings);
    }
    return *m_telemetry;
}

DayStore& AppDelegate::dayStore()
{
    if (!m_dayStore) {
        // The start hour is asked from the goals store whenever the day store calls the lambda, so
        // a changed hour needs no message between them. The lambda holds a raw pointer, and the
        // goals store has to live at least as long.
        m_dayStore = std::make_unique<DayStore>([goals = m_dailyGoalsStore.get()] { return goals->dayStartHour(); },
            Clock::system(), *m_mainQueue, Paths::applicationSupport());
    }
    return *m_dayStore;
}

BubbleController& AppDelegate::bubbleController()
{
    if (m_bubbleController)
        return *m_bubbleController;
    Clock& clock = Clock::system();
    DayStore& day = dayStore();
    // The controller gets only a raw pointer to this helper, so the helper is a member and is made
    // first.
    m_noteDragOut = std::make_unique<NoteDragOut>(NoteDragOut::Services {*m_focusInspector, *m_pasteInserter,
        *m_pasteboard, *m_pasteKeys, *m_pointerInjector, *m_windowStacking, *m_mainQueue, m_tasks});
    // The icon lookup goes through the model, and building the model asks for this controller. The
    // lambda may therefore be called only later: a lookup from inside the controller's constructor
    // would find the member still empty and start building a second controller.
    m_bubbleController = std::make_unique<BubbleController>(*m_bubbleNotesStore, *m_dailyGoalsStore, day,
        BubbleController::Services {clock, *m_mainQueue, *m_workspace, *m_windowActivation, m_noteDragOut.get(),
            [this](const QString& desktopId) { return model().appIcon(desktopId); }});
    return *m_bubbleController;
}

// Asking for the model first builds the coordinator, telemetry, day store and shelf where they do
// not exist yet. None of those accessors calls back here directly; the shelf merely keeps a lambda
// that does. This has to stay so, because the member is set after they return and a call from
// within would begin the construction again.
AppModel& AppDelegate::model()
{
    if (m_model)
        return *m_model;
    DictationCoordinator& dictation = coordinator();
    TelemetryService& heartbeat = telemetry();
    DayStore& day = dayStore();
    BubbleController& shelf = bubbleController();
    m_model = std::make_unique<AppModel>(AppModelServices {
        .coordinator = dictation,
        .permissions = *m_permissions,
        .store = *m_vocabStore,
        .historyStore = *m_historyStore,
        .usage = *m_usageTracker,
        .account = accountManager(),
        .telemetry = heartbeat,
        .personalization = *m_personalizationStore,
        .shortcuts = *m_shortcutStore,
        .bubbleNotesStore = *m_bubbleNotesStore,
        .dailyGoalsStore = *m_dailyGoalsStore,
        .dayStore = day,
        .bubbleController = shelf,
        .defaults = *m_defaults,
        .mainQueue = *m_mainQueue,
        .applications = *m_applications,
        .sounds = *m_sounds,
        .appearance = *m_appearance,
        .pasteboard = *m_pasteboard,
        .showImage = &BubbleImageViewer::show,
        .makeFeedback =
            [this] {
                // A new service is made at each call and handed to the caller. Whether the second
                // ear is on is looked up in the defaults when the service asks, not when it is
                // made.
                return std::make_unique<FeedbackService>(accountManager(), *m_installIdentity, m_backendConfig, *m_http,
                    *m_mainQueue, [defaults = m_defaults.get(), switchWord = m_settings.secondEar] {
                        return SecondEarTranscriber::isEnabled(*defaults, switchWord);
                    });
            },
    });
    if (!m_languageModelRuntime->isAvailable())
        m_model->setMergeUnavailableReason(LanguageModelRuntimeUnavailable::reason());
    m_model->setDesktopNotices(m_platformNotices);
    // The three signals share one slot, which works the guide out from all three shortcuts, so it
    // need not know which of them changed.
    for (auto signal :
        {&AppModel::talkHotkeyChanged, &AppModel::captureNotesHotkeyChanged, &AppModel::pasteLastHotkeyChanged})
        connect(m_model.get(), signal, this, &AppDelegate::updateShortcutSetupGuide);
    return *m_model;
}

// A link that fails strict parsing is dropped without a log line. Before launch has finished, the
// link waits in the pending list, so it does not reach the account code before the account's
// change callback is set. Afterwards it goes straight to the account manager, as the string
// received and not as the parsed form, and the window opens only if the manager returns true.
void AppDelegate::openURL(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return;
    // The query carries the sign-in code, so only the host is logged.
    mlog(QStringLiteral("🔗 callback link received — host=%1%2")
             .arg(parsed.host(), m_didFinishLaunch ? QString() : QStringLiteral(" (queued until launch finishes)")));
    if (!m_didFinishLaunch) {
        m_pendingLaunchURLs.append(url);
        return;
    }
    if (accountManager().handleCallback(url))
        openWindow();
}

// Before launch has finished the request is dropped, as launch itself decides whether the window
// first appears with or without activation.
void AppDelegate::reopen()
{
    if (m_didFinishLaunch)
        openWindow();
}

void AppDelegate::handleShortcutAction(const ShortcutAction& action)
{
    mlog(QStringLiteral("⌨️ shortcut command — %1%2")
             .arg(action.commandLine(),
                 m_didFinishLaunch ? QString() : QStringLiteral(" (ignored until launch finishes)")));
    // Unlike links, early commands are not queued for later: the shortcuts are set up only near
    // the end of launch.
    if (m_didFinishLaunch)
        m_hotkeySetup->handleShortcutAction(action);
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_appearance->apply(currentAppearanceSetting(*m_defaults));
    // Links taken over from the relaunch are added before the relocation check, which is given the
    // whole list.
    m_pendingLaunchURLs += Relaunch::takeForwardedURLs();
    // When this returns true, launch ends here. No callbacks, tray or window are made, and the
    // finished flag stays false, so links that arrive from now on are queued and shortcut commands
    // are ignored.
    if (MoveToLocalInstall::relocateIfNeeded(m_pendingLaunchURLs))
        return;
    logInstallDiagnostics();
    logSession();
    LaunchAtLogin::applyFirstRunDefault(*m_defaults);
    // Both flags are filled before the callbacks and shortcuts are set up, so code that reads them
    // during the rest of launch finds the present state.
    m_permissions->microphoneGranted = m_permissions->microphoneStatus() == MicrophoneAuthorization::authorized;
    m_permissions->accessibilityGranted = m_permissions->isAccessibilityTrusted();
    installCallbacks();
    // A stored transcript can be pasted again only if the history setting is explicitly on; a
    // missing setting counts as off. The status menu does not exist yet, and its paste entry is
    // enabled from the remembered text once the menu is updated.
    if (m_defaults->boolean(EngineSettingsKeys::historyEnabled).optional().value_or(false)
        && !m_historyStore->entries().isEmpty())
        rememberLastTranscript(m_historyStore->entries().first().text);
    // Set before the refresh that follows, so that a session change it causes is not missed. The
    // session is read anew inside the callback, and without one the model gets no email at all.
    accountManager().setOnChange(m_guard.bind([this] {
        const auto& session = accountManager().session();
        model().setSignedInEmail(session ? session->email : std::nullopt);
    }));
    accountManager().refreshIfNeeded();
    telemetry().pingAlive();
    setupStatusItem();
    // The window has to exist before the choice further down: opening does nothing without one,
    // and the branch that shows it without activation uses the pointer unchecked.
    setupControlWindow();
    m_hud->prepare();
    if (HUDSoundSettings::isEnabled(*m_defaults)) {
        m_sounds->preload(HUDSoundSettings::startSound(*m_defaults));
        m_sounds->preload(HUDSoundSettings::rewardSound(*m_defaults));
    }
    // Seeding comes before the warm-up, so that the warm-up finds whatever the seeding has put in
    // place.
    BundledModels::seedCacheIfNeeded();
    coordinator().prewarm();
    // Started at login or from a terminal, the user is typing elsewhere: the window must not take
    // the keyboard from there.
    if (m_activateAtLaunch)
        openWindow();
    else
        m_controlWindow->showWithoutActivating();

    model().onPermissionsRefreshed = m_guard.bind([this] { m_hotkeySetup->permissionsRefreshed(); });
    model().onRelaunchRequested = m_guard.bind([this] { relaunchToFixShortcut(); });
    model().onCancelModelDownload = m_guard.bind([this] { m_speechModels->cancel(); });
    model().onStartModelDownload = m_guard.bind([this](const QString& name) { m_speechModels->start(name); });
    model().onRemoveModel = m_guard.bind([this](const QString& name) { m_speechModels->remove(name); });
    // Gives back the text to show, or nothing when the token was stored. It captures the delegate
    // directly and not through the guard, so it may be called only while the delegate lives.
    model().onStoreHubAccessToken = [this](const QByteArray& token) -> std::optional<QString> {
        QString error;
        if (m_hubToken->store(token, &error))
            return std::nullopt;
        // The token itself tells the two causes of failure apart. If it is well formed or empty,
        // the keyring is named as the cause and its error is added; otherwise the error already
        // describes what is wrong with the token. Spaces around it are ignored for this test.
        return HubDownload::isUsableToken(token.trimmed()) || token.trimmed().isEmpty()
            ? QStringLiteral("The keyring did not keep the token: %1").arg(error)
            : error;
    };
    // The environment is asked first, so with a token both there and in the keyring the answer is
    // the environment.
    model().hubAccessTokenSource = [this] {
        return m_hubToken->isFromEnvironment() ? AppModel::HubTokenSource::environment
            : m_hubToken->isStored()           ? AppModel::HubTokenSource::keyring
                                               : AppModel::HubTokenSource::none;
    };
    // The managers passed to the model on the next line come out of this setup, so it has to run
    // first. The model's permission callback, which leads back into the shortcut setup, is already
    // in place.
    m_hotkeySetup->setupHotkey();
    model().setShortcutManagers(m_hotkeySetup->talkHotkeyManager(), m_hotkeySetup->captureNotesHotkeyManager(),
        m_hotkeySetup->pasteLastHotkeyManager(), m_hotkeySetup->escapeMonitor());
    setupSystemObservers();
    if (m_bubbleNotesStore->isPanelVisible())
        bubbleController().syncToStore();
    // Links, shortcut commands, reopening and the refresh on activation all test this flag, so it
    // is raised only once the callbacks, shortcuts and system observers stand.
    m_didFinishLaunch = true;
    // Shown without activating, the application does not become active, and the refresh that
    // comes with that (the one that may trust an installed tap) is made here instead.
    if (!m_activateAtLaunch)
        model().refreshPermissions();
    mlog(QStringLiteral("🚀 launch finished — %1 in the status area")
             .arg(m_notifierItem ? QStringLiteral("icon shown to the StatusNotifier host")
                     : QSystemTrayIcon::isSystemTrayAvailable() ? QStringLiteral("icon shown")
                                                                : QStringLiteral("no status area, icon waiting")));
    // The list is taken out of the member before the loop, so a link that arrives while another is
    // handled cannot change what is being walked. With the flag set, such a link is handled
    // directly.
    const QStringList queued = std::exchange(m_pendingLaunchURLs, {});
    for (const QString& url : queued) {
        if (accountManager().handleCallback(url))
            openWindow();
    }
}

// The shortcuts are shut off first, so that none of them starts a dictation while data is being
// written. The day store is built here if nothing has asked for it before; the other three stores
// exist since the constructor. The keychain comes last and is the one step with a time limit, so a
// slow keyring cannot keep the files from being saved.
void AppDelegate::applicationWillTerminate()
{
    mlog(QStringLiteral("⏻ quitting — writing what is pending"));
    m_hotkeySetup->tearDownTaps();
    dayStore().flushPendingSave();
    m_historyStore->saveIfBehind();
    m_bubbleNotesStore->saveIfBehind();
    m_dailyGoalsStore->saveIfBehind();
    // The usage and heartbeat counts still on their way to the keychain; a keyring that hangs
    // must not hold the quit past the session's patience.
    m_keychainWrites->finish(QDeadlineTimer(kKeychainWritesAtQuitMs));
}

void AppDelegate::installCallbacks()
{
    // Runs `body` on the delegate while it exists.
    auto guarded = [this](auto body) {
        // The body receives the delegate as its first argument and so needs no captured pointer of
        // its own. Once the destructor has revoked the guard, a call that still arrives does not
        // run the body.
        return m_guard.bind([this, body](auto&&... arguments) mutable {
            body(*this, std::forward<decltype(arguments)>(arguments)...);
        });
    };
    DictationCoordinator& dictation = coordinator();
    dictation.onStateChange = guarded([](AppDelegate& d, DictationState state, DictationDestination destination) {
        d.handleStateChange(state, destination);
    });
    // The icon depends on the speech model as well as on the dictation, so it is redrawn here with
    // the dictation state unchanged. Whether the model needs repair is not part of the reported
    // state and is asked from the engine.
    dictation.onSpeechModelStateChange = guarded([](AppDelegate& d, SpeechModelState state) {
        d.model().setSpeechModelState(state);
        d.model().setSpeechModelNeedsRepair(d.m_speechEngine->modelNeedsRepair());
        d.m_hud->model().setSpeechModelState(state);
        d.refreshMenu();
        d.updateStatusItem(d.coordinator().state());
    });
    dictation.onFailure = guarded([](AppDelegate& d, DictationFailure failure) { d.m_hud->showFailure(failure); });
    // From the download's thread.
    m_speechModels->setObserver(
        [queue = m_mainQueue.get(), show = guarded([](AppDelegate& d, const ModelDownloads::Status& status) {
            d.model().setModelDownload(status);
            // This part runs from the main queue, since the outer lambda only posts a copy of the
            // status. The indicator carries a line during the downloading phase alone; any other
            // phase passes nullopt, which removes the line of a download that has ended.
            d.m_hud->model().setDownloadLine(status.phase == ModelDownloads::Phase::downloading
                    ? std::optional(ModelDownloadText::hudLine(status))
                    : std::nullopt);
        })](const ModelDownloads::Status& status) { queue->post([show, status]() mutable { show(status); }); });
    dictation.onEmptyResult = guarded([](AppDelegate& d) { d.m_hud->showEmptyResult(); });
    dictation.onMicrophoneLost = guarded([](AppDelegate& d) { d.m_hud->noteMicrophoneLost(); });
    m_hud->onStop = guarded([](AppDelegate& d) { d.coordinator().stop(); });
    m_hud->onCancel = guarded([](AppDelegate& d) { d.cancelDictation(); });
    m_recorder->onLevel = guarded([](AppDelegate& d, float level) { d.m_hud->signals().update(level); });
    dictation.onPasteFailed = guarded([](AppDelegate& d, const QString& text, std::optional<InsertionOutcome> outcome) {
        // The indicator is told only while it shows a dictation that has not returned to idle. The
        // toast appears in either case, so the text can still be copied when the indicator has
        // nothing on show.
        if (d.m_hud->model().mode() == HUDMode::dictation && d.m_hud->lastState() != DictationState::idle)
            d.m_hud->notePasteFailed();
        d.m_copyToast->show(text, d.m_hud->recoveryAnchor(), copyToastCause(outcome));
    });
    dictation.onTranscript
        = guarded([](AppDelegate& d, const QString& text, const std::optional<TargetContext>& target) {
              d.bubbleController().present(
                  text, target ? target->bundleID : std::nullopt, target ? target->appName : std::nullopt);
              d.m_hud->noteCaptureSaved();
          });
    BubbleController& shelf = bubbleController();
    // One request works as a toggle. While recording, the stop names the day target, so speech
    // begun for another destination is redirected to the day view. When idle, a recording for that
    // target begins. In other states the request is ignored.
    shelf.onRequestDayVoice = guarded([](AppDelegate& d, DayVoiceTarget target) {
        DictationCoordinator& coordinator = d.coordinator();
        if (coordinator.state() == DictationState::recording)
            coordinator.stop(DictationDestination::day(target));
        else if (coordinator.state() == DictationState::idle)
            coordinator.start(DictationDestination::day(target));
    });
    dictation.onDayTranscript = guarded([](AppDelegate& d, const QString& text, DayVoiceTarget target) {
        // With no panel open there is no Day view to take the text, so it is offered for copying.
        if (!d.bubbleController().deliverDayTranscript(text, target))
            d.m_copyToast->show(text, d.m_hud->recoveryAnchor());
        d.m_hud->noteCaptureSaved();
    });
    shelf.onRequestSettings = guarded([](AppDelegate& d) { d.openWindow(); });
    dictation.onFinished = guarded(
        [](AppDelegate& d, const QString& text, const std::optional<TargetContext>& target, double audioSeconds) {
            // The model gets the text as it came, while the paste command keeps a trimmed copy.
            // That copy does not depend on the history setting.
            d.model().recordTranscript(text, target, audioSeconds);
            d.rememberLastTranscript(text);
        });
}

void AppDelegate::handleStateChange(DictationState state, const DictationDestination& destination)
{
    updateStatusItem(state);
    m_hotkeySetup->dictationStateChanged(state);
    m_hud->update(state, RecordingHUD::modeFor(destination));
    // An idle state clears the listening mark; other states name the day target, so the mark lasts
    // through the recording and the processing after it. Changes for other destinations leave the
    // mark as it is.
    if (destination.kind == DictationDestination::Kind::day && m_bubbleController)
        m_bubbleController->setDayVoiceListening(
            state == DictationState::idle ? std::nullopt : std::optional(destination.dayTarget));
    if (state == DictationState::recording)
        m_copyToast->dismiss();
    model().setState(state);
}

// Only text with something left after trimming replaces the remembered transcript. After "hello"
// and then a result of two spaces, the paste command still gives "hello". The menu entry is tested
// because launch restores the last transcript before the menu is made.
void AppDelegate::rememberLastTranscript(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        m_lastTranscript = trimmed;
    if (m_pasteLastAction)
        m_pasteLastAction->setEnabled(m_lastTranscript.has_value());
}

void AppDelegate::logInstallDiagnostics()
{
    // This link leads to the binary that is really running, whatever name it was started by. The
    // result is empty if that file no longer exists, for example after it was deleted.
    const QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString location = toString(currentInstallLocation());
    const int microphone = static_cast<int>(m_permissions->microphoneStatus());
    const bool accessibility = m_permissions->isAccessibilityTrusted();
    const bool loginItem = LaunchAtLogin::isEnabled();
    mlog(QStringLiteral("🩺 install diagnostics — location=%1 path=%2 mic=%3 accessibility=%4 autostart=%5")
             .arg(location, path)
             .arg(microphone)
             .arg(accessibility ? QStringLiteral("true") : QStringLiteral("false"),
                 loginItem ? QStringLiteral("enabled") : QStringLiteral("off")));
}

void AppDelegate::updateShortcutSetupGuide()
{
    // The binding runs the program by name where that name finds this very program.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString onPath = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("mirvane"))).canonicalFilePath();
    // Both paths have their symbolic links resolved before they are compared, so a link in a PATH
    // folder that leads here counts as a match. An empty path is ruled out first, because two
    // failed lookups would give two empty strings and look equal. Without a match the guide shows
    // the full path.
    const QString program = !self.isEmpty() && self == onPath ? QStringLiteral("mirvane") : self;
    AppModel& appModel = model();
    appModel.setShortcutSetupGuide(ShortcutSetupGuides::forSession(
        m_session, appModel.talkHotkey(), appModel.captureNotesHotkey(), appModel.pasteLastHotkey(), program));
}

void AppDelegate::logSession()
{
    mlog(QStringLiteral("🖥️ session — ") + m_session.describe());
    for (const PlatformNotice& notice : m_platformNotices)
        logNotice(notice);
}

void AppDelegate::showLaterPlatformNotice(const PlatformNotice& notice)
{
    logNotice(notice);
    model().addDesktopNotice(notice);
}

// MARK: status item and menus

void AppDelegate::setupStatusItem()
{
    m_statusMenu = std::make_unique<QMenu>();
    m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
    QAction* open = m_statusMenu->addAction(QStringLiteral("Open mirvane"));
    connect(open, &QAction::triggered, this, &AppDelegate::openWindow);
    m_toggleDictationAction = m_statusMenu->addAction(QStringLiteral("Start Dictation"));
    connect(m_toggleDictationAction, &QAction::triggered, this, &AppDelegate::toggleDictation);
    m_captureAction = m_statusMenu->addAction(QStringLiteral("Capture to Bubble"));
    connect(m_captureAction, &QAction::triggered, this, &AppDelegate::captureToBubble);
    m_notesAction = m_statusMenu->addAction(QStringLiteral("Show Notes"));
    connect(m_notesAction, &QAction::triggered, this, &AppDelegate::toggleNotesShelf);
    m_pasteLastAction = m_statusMenu->addAction(QStringLiteral("Paste Last Transcript"));
    connect(m_pasteLastAction, &QAction::triggered, this, &AppDelegate::pasteLastTranscript);
    m_statusMenu->addSeparator();
    m_microphoneMenu = m_statusMenu->addMenu(QStringLiteral("Microphone"));
    // The submenu is filled each time it opens, so a microphone plugged in meanwhile is listed
    // without anything having to watch the devices.
    connect(m_microphoneMenu, &QMenu::aboutToShow, this, &AppDelegate::rebuildMicrophoneMenu);
    m_statusMenu->addSeparator();
    QAction* quit = m_statusMenu->addAction(QStringLiteral("Quit mirvane"));
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);

    connect(m_statusMenu.get(), &QMenu::aboutToShow, this, [this] {
        // Dressed in the appearance it opens in; its submenu inherits the sheet.
        m_statusMenu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::pageMenuColors(*m_statusMenu)));
        // Until the menu hides, refreshMenu only notes that an update is due. That is why the
        // entries are brought up to date at the end of this block by a direct call.
        m_isStatusMenuOpen = true;
        const std::optional<ApplicationInfo> front = m_workspace->frontmostApplication();
        // Noted as the menu opens, for the paste entry, which needs to know whether another
        // application has to get the focus back. If there is no front application, or its process
        // id is unknown, this stays empty.
        m_appBeforeMenu = front ? front->pid : std::nullopt;
        updateStatusMenuItems();
    });
    connect(m_statusMenu.get(), &QMenu::aboutToHide, this, [this] {
        // The flag is lowered before the refresh, which would otherwise postpone itself again.
        // Taking the pending mark with an exchange clears it in the same step, so several requests
        // made while the menu was open end in one update.
        m_isStatusMenuOpen = false;
        if (std::exchange(m_statusMenuRefreshPending, false))
            refreshMenu();
    });
    connect(&model(), &AppModel::pasteLastHotkeyChanged, this, &AppDelegate::refreshMenu);
    // Queued: the title follows the shelf once the change that hid or showed it is over.
    connect(m_bubbleNotesStore.get(), &BubbleNotesStore::panelVisibleChanged, this, &AppDelegate::refreshMenu,
        Qt::QueuedConnection);

    connect(m_colorScheme.get(), &ColorScheme::changed, this, [this] { updateStatusItem(coordinator().state()); });
    // A StatusNotifier host is preferred, and this branch returns, so one run of this function
    // makes either the notifier item or the tray icon and not both. The icon and the titles are
    // set before the item is shown, so it does not appear blank.
    if (StatusNotifierItem::hostAvailable(QDBusConnection::sessionBus())) {
        m_notifierItem = std::make_unique<StatusNotifierItem>(*m_statusMenu, DesktopFiles::statusIconTheme());
        m_notifierItem->setToolTip(QStringLiteral("Mirvane"));
        connect(m_notifierItem.get(), &StatusNotifierItem::activated, this, &AppDelegate::openWindow);
        updateStatusItem(coordinator().state());
        updateStatusMenuItems();
        m_notifierItem->show();
        return;
    }
    m_trayPanel = std::make_unique<TrayPanelX11>();
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setToolTip(QStringLiteral("mirvane"));
    m_statusItem->setContextMenu(m_statusMenu.get());
    // A plain click opens the window. Other reasons, such as a middle click, do nothing here, and
    // Qt opens the context menu itself.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            openWindow();
    });
    updateStatusItem(coordinator().state());
    updateStatusMenuItems();
    m_statusItem->show();
    // An XEmbed tray shows the panel behind the icon only once it has embedded it.
    QTimer::singleShot(1000, m_statusItem.get(), [this] { updateStatusItem(coordinator().state()); });
}

void AppDelegate::updateStatusItem(DictationState state)
{
    // The callbacks are installed before the tray is set up, so a state can be reported while
    // there is no icon to draw.
    if (!m_notifierItem && !m_statusItem)
        return;
    // Both conditions count: an idle dictation whose speech model is still loading gets the busy
    // colour, not the idle one.
    const bool ready = state == DictationState::idle && coordinator().speechModelState() == SpeechModelState::ready;
    if (m_notifierItem) {
        // The host draws the named mark in its own ink; the pixels (for hosts that find no such
        // icon) follow the desktop's scheme, as the host's panel most often does.
        if (state == DictationState::recording) {
            // The name is left empty so that the host shows these pixels. With a name it would
            // draw the mark in its own ink and the recording colour would be lost.
            m_notifierItem->setIcon({}, BrandStatusIcon::icon(BrandStatusIcon::recordingColour));
        } else if (ready) {
            const QColor ink = BrandStatusIcon::idleColour({}, m_colorScheme->prefersDark());
            const QString theme = m_notifierItem->iconThemePath();
            // The theme is written only when the ink differs from the last one written, so
            // repeated updates under one scheme do not touch the disk. The new ink is remembered
            // after a successful write alone, and a failed write is therefore tried again at the
            // next update.
            if (ink != m_statusIconThemeInk && !theme.isEmpty() && DesktopFiles::writeStatusIconTheme(theme, ink))
                m_statusIconThemeInk = ink;
            m_notifierItem->setIcon(BrandStatusIcon::symbolicName, BrandStatusIcon::icon(ink));
        } else {
            m_notifierItem->setIcon({}, BrandStatusIcon::icon(BrandStatusIcon::busyColour));
        }
        return;
    }
    if (state == DictationState::recording) {
        m_statusItem->setIcon(BrandStatusIcon::icon(BrandStatusIcon::recordingColour));
    } else if (ready) {
        // The panel's colours, not the application's: a dark panel often sits on a light desktop.
        const QColor ink
            = BrandStatusIcon::idleColour(m_trayPanel->colours(m_statusItem->geometry()), m_colorScheme->prefersDark());
        m_statusItem->setIcon(BrandStatusIcon::icon(ink, BrandStatusIcon::symbolicName));
    } else {
        m_statusItem->setIcon(BrandStatusIcon::icon(BrandStatusIcon::busyColour));
    }
}

void AppDelegate::updateStatusMenuItems()
{
    const DictationState state = coordinator().state();
    const QString toggleTitle
        = state == DictationState::idle ? QStringLiteral("Start Dictation") : QStringLiteral("Stop Dictation");
    if (m_toggleDictationAction->text() != toggleTitle)
        m_toggleDictationAction->setText(toggleTitle);
    // These are the two states in which captureToBubble does something; in others the entry is
    // greyed out.
    m_captureAction->setEnabled(state == DictationState::idle || state == DictationState::recording);
    const bool shelfVisible = m_bubbleNotesStore->isPanelVisible();
    const QString notesTitle = shelfVisible ? QStringLiteral("Hide Notes") : QStringLiteral("Show Notes");
    if (m_notesAction->text() != notesTitle)
        m_notesAction->setText(notesTitle);
    // While the shelf is visible the entry hides it and has to stay usable. While it is hidden,
    // there must be a note to show, or the shelf must be able to float without one.
    m_notesAction->setEnabled(
        shelfVisible || !m_bubbleNotesStore->notes().isEmpty() || bubbleController().canFloatWithoutNotes());
    m_pasteLastAction->setEnabled(m_lastTranscript.has_value());
    const Hotkey& pasteLast = model().pasteLastHotkey();
    // Compared with the shortcut applied last, so that the entry's text and keys are not set anew
    // each time the menu opens.
    if (m_statusMenuPasteHotkey != pasteLast)
        applyPasteShortcut(pasteLast);
}

// Without a menu there is nothing to refresh. While the menu is open the update waits until it
// hides, so that titles and enabled entries do not change under the user's pointer.
void AppDelegate::refreshMenu()
{
    if (!m_statusMenu)
        return;
    if (m_isStatusMenuOpen) {
        m_statusMenuRefreshPending = true;
        return;
    }
    updateStatusMenuItems();
}

void AppDelegate::applyPasteShortcut(const Hotkey& hotkey)
{
    // Cleared first because the second branch sets no key sequence. Going from keys that the menu
    // can express to a shortcut it cannot would otherwise leave the old keys in place beside the
    // new text.
    m_pasteLastAction->setShortcut({});
    if (const std::optional<QKeySequence> keys = hotkey.menuKeyEquivalent()) {
        m_pasteLastAction->setText(QStringLiteral("Paste Last Transcript"));
        m_pasteLastAction->setShortcut(*keys);
    } else {
        // QMenu right-aligns what follows a tab, where a key sequence would go.
        m_pasteLastAction->setText(QStringLiteral("Paste Last Transcript\t") + hotkey.displayString());
    }
    m_statusMenuPasteHotkey = hotkey;
}

void AppDelegate::rebuildMicrophoneMenu()
{
    m_microphoneMenu->clear();
    // The group is exclusive by default, so ticking one entry unticks the others.
    auto* group = new QActionGroup(m_microphoneMenu);
    const std::optional<QString> chosen = m_inputDevices->selectedUID();
    const std::optional<AudioInputDevices::Device> fallback = m_inputDevices->systemDefault();
    QAction* systemDefault = m_microphoneMenu->addAction(
        fallback ? QStringLiteral("System Default (%1)").arg(fallback->name) : QStringLiteral("System Default"));
    systemDefault->setCheckable(true);
    // An empty choice means following the system default. This entry is therefore ticked exactly
    // when nothing is chosen, even if the default device also appears by name in the list below.
    systemDefault->setChecked(!chosen);
    group->addAction(systemDefault);
    connect(systemDefault, &QAction::triggered, this, [this] {
        m_inputDevices->select(std::nullopt, std::nullopt);
        refreshMenu();
    });
    const QList<AudioInputDevices::Device> devices = m_inputDevices->available();
    if (!devices.isEmpty())
        m_microphoneMenu->addSeparator();
    bool chosenConnected = false;
    for (const AudioInputDevices::Device& device : devices) {
        QAction* item = m_microphoneMenu->addAction(device.name);
        item->setCheckable(true);
        // An empty choice is unequal to any device id, so no device is ticked while the system
        // default is followed.
        item->setChecked(chosen == device.uid);
        chosenConnected = chosenConnected || chosen == device.uid;
        group->addAction(item);
        // The device is captured by value, since the list belongs to this function and is gone
        // when the user clicks the entry.
        connect(item, &QAction::triggered, this, [this, device] {
            m_inputDevices->select(device.uid, device.name);
            refreshMenu();
        });
    }
    // A chosen microphone that is not connected is still shown, ticked but disabled, so the menu
    // does not look as if nothing were chosen. Its name comes from the defaults, with a general
    // text if none is stored. The choice itself is left as it is.
    if (chosen && !chosenConnected) {
        const QString name = m_defaults->string(QStringLiteral("audio.inputDeviceName"))
                                 .optional()
                                 .value_or(QStringLiteral("Chosen microphone"));
        QAction* missing = m_microphoneMenu->addAction(name + QStringLiteral(" (not connected)"));
        missing->setCheckable(true);
        missing->setChecked(true);
        missing->setEnabled(false);
    }
}

void AppDelegate::toggleDictation()
{
    DictationCoordinator& dictation = coordinator();
    // The stop names no destination here, whereas capturing to the bubble and the day voice
    // request pass their own. In states other than recording and idle the command is ignored.
    if (dictation.state() == DictationState::recording)
        dictation.stop();
    else if (dictation.state() == DictationState::idle)
        dictation.start(DictationDestination::insert());
}

void AppDelegate::captureToBubble()
{
    DictationCoordinator& dictation = coordinator();
    // A recording that is already running is turned into a capture: speech begun for insertion
    // stops here with the bubble as its destination.
    if (dictation.state() == DictationState::recording)
        dictation.stop(DictationDestination::bubble());
    else if (dictation.state() == DictationState::idle)
        dictation.start(DictationDestination::bubble());
}

void AppDelegate::toggleNotesShelf()
{
    if (m_bubbleNotesStore->isPanelVisible())
        bubbleController().setVisible(false);
    else
        bubbleController().show();
}

// MARK: control window

void AppDelegate::setupControlWindow()
{
    // The objects are made in the order in which they need one another: the motion setting and the
    // login actions before the settings services, and both sets of page services before the
    // window, which receives raw pointers to them. They are kept as members because the window
    // goes on using them after this function returns.
    m_reduceMotion = std::make_unique<ReduceMotionPortal>();
    m_loginItem = std::make_unique<LaunchAtLoginItem>();
    m_startAtLogin = std::make_unique<StartAtLoginActions>(model(), *m_loginItem, *m_defaults, m_tasks, *m_mainQueue);
    m_settingsPage = std::make_unique<SettingsPageServices>(SettingsPageServices {
        .model = model(),
        .permissions = *m_permissions,
        .account = accountManager(),
        .sounds = *m_sounds,
        .startAtLogin = *m_startAtLogin,
        .defaults = *m_defaults,
        .reduceMotion = *m_reduceMotion,
        .tasks = m_tasks,
        .mainQueue = *m_mainQueue,
        .installLocation = {},
        // The tray's Quit: the shell writes what is pending as the application ends.
        .quit = [] { QCoreApplication::quit(); },
        .runtime = m_settings,
    });
    m_favicons = std::make_unique<FaviconLoader>(
        FaviconLoader::Services {*m_http, m_tasks, *m_mainQueue, FaviconLoader::defaultCacheFolder()});
    m_pageServices = std::make_unique<PageServices>(PageServices {
        .model = model(),
        .coordinator = coordinator(),
        .notesStore = *m_bubbleNotesStore,
        .bubbleController = bubbleController(),
        .historyStore = *m_historyStore,
        .defaults = *m_defaults,
        .pasteboard = *m_pasteboard,
        .mainQueue = *m_mainQueue,
        .clock = Clock::system(),
        .tasks = m_tasks,
        .showNoteImage = [this](const BubbleNote& note) { model().showBubbleNoteImage(note); },
    });
    m_controlWindow = std::make_unique<ControlView>(ControlPageServices {
        .model = model(),
        .permissions = *m_permissions,
        .defaults = *m_defaults,
        .reduceMotion = *m_reduceMotion,
        .clock = Clock::system(),
        .mainQueue = *m_mainQueue,
        .pasteboard = *m_pasteboard,
        .favicons = *m_favicons,
        .bubble = &bubbleController(),
        .notes = m_bubbleNotesStore.get(),
        .pages = m_pageServices.get(),
        .settings = m_settingsPage.get(),
    });
}

void AppDelegate::openWindow()
{
    // Links and the shelf can ask for the window as well as the tray. Until launch has made one,
    // the request does nothing.
    if (m_controlWindow)
        m_controlWindow->bringToFront();
}

// MARK: system events

void AppDelegate::setupSystemObservers()
{
    m_sleepWatcher = std::make_unique<SleepWatcher>();
    m_sleepWatcher->onWillSleep = [this] { handleWillSleep(); };
    m_sleepWatcher->onDidWake = [this] { handleDidWake(); };
    auto* application = qGuiApp;
    // The lambda for added screens holds a copy of this one, because the local is gone by the time
    // a screen is plugged in. A connection ends by itself when its screen object is destroyed.
    auto watchScreen = [this](QScreen* screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &AppDelegate::handleScreenConfigurationChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(application, &QGuiApplication::screenAdded, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        handleScreenConfigurationChanged();
    });
    connect(application, &QGuiApplication::screenRemoved, this, &AppDelegate::handleScreenConfigurationChanged);
    connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The user may come back from granting a permission in another program, so the permissions
        // are read again on activation. During launch the flag holds this back.
        if (state == Qt::ApplicationActive && m_didFinishLaunch)
            model().refreshPermissions();
    });
}

// A key released while the machine sleeps may never be reported, so held shortcuts are forgotten
// here and once more on waking. The indicator and the toast are reset after the cancel, so that
// what it makes them show at once is cleared too.
void AppDelegate::handleWillSleep()
{
    mlog(QStringLiteral("💤 going to sleep — cancelling any dictation"));
    cancelDictation();
    forgetHeldHotkeys();
    m_hud->reset();
    m_copyToast->reset();
}

void AppDelegate::handleDidWake()
{
    mlog(QStringLiteral("☀️ woke up"));
    forgetHeldHotkeys();
    // A dictation still recording keeps its indicator; waking never cancels it.
    if (coordinator().state() != DictationState::recording) {
        // Resetting also takes the indicator out of the prepared state that launch gave it, so it
        // is prepared again at once for the next dictation.
        m_hud->reset();
        m_hud->prepare();
    }
    m_copyToast->reset();
    // Permissions are read before the shortcuts are checked, so that a needed reinstall works with
    // their present state.
    model().refreshPermissions();
    m_hotkeySetup->reinstallHotkeyIfNeeded();
    refreshMenu();
    telemetry().pingAlive();
}

void AppDelegate::handleScreenConfigurationChanged()
{
    m_hud->handleScreensChanged();
    m_copyToast->reset();
    bubbleController().handleScreensChanged();
    if (m_controlWindow)
        m_controlWindow->ensureOnScreen();
}

void AppDelegate::forgetHeldHotkeys()
{
    m_hotkeySetup->forgetHeldHotkeys();
}

// MARK: paste last transcript

void AppDelegate::pasteLastTranscript()
{
    // The process id is used once. The exchange leaves nothing behind, so an id from an earlier
    // opening of the menu cannot steer a later paste.
    repaste(std::exchange(m_appBeforeMenu, std::nullopt));
}

void AppDelegate::repasteLastTranscript()
{
    repaste(std::nullopt);
}

// Pastes the remembered transcript from a task, so that the waits do not block the main thread. A
// process id means the call came from the menu, and the task then waits for the focus to return;
// without one it waits for the shortcut's modifiers to be released. A menu paste with no known
// front application takes the second path as well.
void AppDelegate::repaste(std::optional<qint64> returnTo)
{
    if (!m_lastTranscript)
        return;
    const QString text = *m_lastTranscript;
    quint64 waitFor = 0;
    // Set only if another process was in front. When this application was in front itself, no
    // other window has to get the focus back and the pause is skipped.
    bool focusSwitched = false;
    if (returnTo) {
        // The menu closes before the action runs and the window manager gives the focus back
        // to the window that had it; a short pause lets that settle.
        focusSwitched = *returnTo != QCoreApplication::applicationPid();
    } else {
        const Hotkey& hotkey = model().pasteLastHotkey();
        // Keeps the modifiers that belong to the shortcut and count for its key. With Ctrl and Alt
        // both counting, the task waits until neither is down; a modifier still held would combine
        // with the injected paste keys. A shortcut without modifiers gives 0 and skips the wait.
        waitFor = Hotkey::cgFlags(hotkey.modifierFlagsRaw) & Hotkey::significantMask(hotkey.keyCode);
    }
    // The watch and the raw pointers are taken here, before the task starts, and the task works
    // with these copies. The pointers rely on the destructor shutting the tasks down before the
    // members are destroyed.
    const LifetimeGuard::Watch watch = m_guard.watch();
    KeyInjector* keys = m_keyInjector.get();
    ClipboardPasteInserter* inserter = m_pasteInserter.get();
    MainQueue* mainQueue = m_mainQueue.get();
    Clock* clock = &Clock::system();
    Task<void>::start(m_tasks, [=, this] {
        for (int poll = 0; waitFor != 0 && poll < kModifierPolls; ++poll) {
            if ((keys->heldModifierFlags() & waitFor) == 0)
                break;
            if (!CurrentTask::sleep(*clock, kModifierPollSeconds))
                break;
        }
        if (focusSwitched)
            CurrentTask::sleep(*clock, kFocusSwitchSeconds);
        // An exception leaves this empty, and an empty outcome is unequal to pasted. A thrown
        // error therefore leads to the toast just as a paste that did not go through does.
        std::optional<InsertionOutcome> outcome;
        try {
            outcome = inserter->insert(text);
        } catch (const std::exception& error) {
            mlog(QStringLiteral("re-paste failed — ") + QString::fromUtf8(error.what()));
        }
        if (outcome == InsertionOutcome::pasted)
            return;
        // The toast is shown from the main queue. The watch is tested when the block runs and not
        // when it is posted, since the delegate may be destroyed in between, and the text and
        // outcome are copied to last until then.
        mainQueue->post([this, watch, text, outcome] {
            if (watch.isAlive())
                m_copyToast->show(text, m_hud->recoveryAnchor(), copyToastCause(outcome));
        });
    });
}

// MARK: shortcut host

DictationState AppDelegate::dictationState() const
{
    // A mere question does not build the dictation chain: without a coordinator nothing can be
    // recording, so the answer is idle.
    return m_coordinator ? m_coordinator->state() : DictationState::idle;
}

void AppDelegate::startDictation(const DictationDestination& destination)
{
    coordinator().start(destination);
}

void AppDelegate::stopDictation(const DictationDestination& owner)
{
    coordinator().stop(owner);
}

void AppDelegate::cancelDictation()
{
    coordinator().cancel();
    // Clears the day view's mark whatever the destination was, whereas handleStateChange touches
    // it for day dictation alone. The shelf is told only if it exists.
    if (m_bubbleController)
        m_bubbleController->setDayVoiceListening(std::nullopt);
}

void AppDelegate::showBusy()
{
    m_hud->noteBusyPress();
}

void AppDelegate::showHoldDropped()
{
    m_hud->showHoldDropped();
}

void AppDelegate::showTapToStop()
{
    m_hud->noteTapToStop();
}

void AppDelegate::relaunchToFixShortcut()
{
    // The time of the attempt is stored before the new process starts, so the next run can find
    // it. If the start fails, this process does not quit and goes on running.
    m_defaults->setDate(InputSettingsKeys::shortcutRelaunchAttemptedAt, Clock::system().now());
    mlog(QStringLiteral("relaunching to install the event tap after permission grant"));
    if (Relaunch::start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(), {}))
        QCoreApplication::quit();
}

TalkMode AppDelegate::talkMode() const
{
    // Before the model exists the answer is the hold mode, so that a question about the mode does
    // not trigger the building of the model and all it depends on.
    return m_model ? m_model->talkMode() : TalkMode::hold;
}

TalkMode AppDelegate::captureNotesMode() const
{
    return m_model ? m_model->captureNotesMode() : TalkMode::hold;
}

void AppDelegate::refreshPermissions()
{
    model().refreshPermissions();
}

void AppDelegate::publishHotkeys(const Hotkey& talk, const Hotkey& captureNotes, const Hotkey& pasteLast)
{
    AppModel& appModel = model();
    appModel.setTalkHotkey(talk);
    appModel.setCaptureNotesHotkey(captureNotes);
    appModel.setPasteLastHotkey(pasteLast);
    // The model's change signals lead to the same update. This call also covers shortcuts equal to
    // the ones the model already had, for which no change signal need come.
    updateShortcutSetupGuide();
}

void AppDelegate::setShortcutRecovery(std::optional<ShortcutRecovery> card)
{
    model().setShortcutRecovery(card);
}

void AppDelegate::setShortcutsInUse(const QList<Hotkey::Slot>&)
{
    // The shortcuts page shows which chords another program holds; the shortcut setup has
    // already logged them.
}

void AppDelegate::setHotkeyReady(bool ready)
{
    model().setHotkeyReady(ready);
}

void AppDelegate::setAccessibilityGranted(bool granted)
{
    // The flag is kept in two places, by the permissions manager and by the model. Setting both
    // here keeps code that reads the one in step with code that reads the other.
    m_permissions->accessibilityGranted = granted;
    model().setAccessibilityGranted(granted);
}
