#pragma once

#include "App/PlatformChoice.h"
#include "Backend/BackendConfig.h"
#include "Engine/DictationDestination.h"
#include "Engine/DictationState.h"
#include "Input/Hotkey.h"
#include "Input/ShortcutHost.h"
#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Foundation/TaskScope.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AccessibilityAtspi;
class AccessibilityPermissionAtspi;
class AccountManager;
class ActiveTargetInspector;
class AppAppearance;
class AppModel;
class AudioInputDevices;
class AudioRecorder;
class BubbleController;
class BubbleNotesStore;
class ClipboardPasteInserter;
class CloudFormatter;
class ColorSchemePortal;
class ReduceMotionPortal;
class ControlView;
class LaunchAtLoginItem;
class StartAtLoginActions;
struct SettingsPageServices;
class CopyToast;
class CorrectionProbe;
class CurlHttpClient;
class FaviconLoader;
struct PageServices;
class CustomTermPreserver;
class CustomVocabularyStore;
class DailyGoalsStore;
class DayStore;
class DesktopApplicationsX11;
class DesktopSettingsLinux;
class DictationCoordinator;
class EventTapThread;
class EventTaps;
class FocusAccessibilityAtspi;
class FocusInspector;
class FocusLedgers;
class TerminalPastes;
class OwnFocusedField;
class HotkeySetup;
class HubAccessToken;
class HubBridge;
class HUDSounds;
class InjectedPasteKeySender;
class InstallIdentity;
class KeyInjector;
class TrayPanelX11;
class LanguageModelRuntimeUnavailable;
class MicrophonePermissionPulse;
class ModelDownloads;
class ModelHubClient;
class NoteDragOut;
class Pasteboard;
class PlatformNoticeBoard;
class PasteDeliveryVerifier;
class PermissionsManager;
class PrimaryModelSwitch;
class PersonalizationStore;
class PointerInjectorX11;
class QAction;
class QMenu;
class QSystemTrayIcon;
class StatusNotifierItem;
class AudioCapturePulse;
class QtMainQueue;
class RecordingHUD;
class KeychainWriteQueue;
class SecretServiceKeychain;
struct ShortcutAction;
class SleepWatcher;
class SoundOutputQt;
class SpeechEngineRouter;
class SupabaseAccountBackend;
class SwitchableFormatter;
class TelemetryService;
class TextShortcutStore;
class TokenizerLibraryUnavailable;
class TranscriptHistoryStore;
class Transcriber;
class TransformersLoader;
class UsageTracker;
class UserDefaults;
class WindowActivationX11;
class WindowStackingX11;
class Workspace;

// The composition root: creates every long-lived object once, in a fixed order, owns it for the
// life of the process, wires the callbacks between them and runs the launch sequence, the
// status item and its menu, the control window, the system events and the re-paste of the last
// transcript. Main thread only.
class AppDelegate final : public QObject, public ShortcutHost
{
    Q_OBJECT

public:
    // `activateAtLaunch`: the launcher asked for the control window to take the focus
    // (LaunchActivation); otherwise it is shown at launch without taking it.
    explicit AppDelegate(bool activateAtLaunch);
    ~AppDelegate() override;
    Q_DISABLE_COPY(AppDelegate)

    // Queues a callback URL until launch has finished, then hands it to the account manager.
    void openURL(const QString& url);
    // A second launch without URLs: brings the control window to the front.
    void reopen();
    // A shortcut's press, release or toggle that a desktop binding sent as a command.
    void handleShortcutAction(const ShortcutAction& action);
    // The launch sequence; runs once from the event loop.
    void applicationDidFinishLaunching();
    // The quit handler: cancels the pending recheck and writes a pending day-store save.
    void applicationWillTerminate();

    // ShortcutHost.
    DictationState dictationState() const override;
    void startDictation(const DictationDestination& destination) override;
    void stopDictation(const DictationDestination& owner) override;
    void cancelDictation() override;
    void showBusy() override;
    void showHoldDropped() override;
    void showTapToStop() override;
    void repasteLastTranscript() override;
    void relaunchToFixShortcut() override;
    bool didFinishLaunch() const override { return m_didFinishLaunch; }
    TalkMode talkMode() const override;
    TalkMode captureNotesMode() const override;
    void refreshPermissions() override;
    void publishHotkeys(const Hotkey& talk, const Hotkey& captureNotes, const Hotkey& pasteLast) override;
    void setShortcutRecovery(std::optional<ShortcutRecovery> card) override;
    void setShortcutsInUse(const QList<Hotkey::Slot>& slots) override;
    void setHotkeyReady(bool ready) override;
    void setAccessibilityGranted(bool granted) override;

    // For tests and renders: the status menu, the control window and the notes shelf once
    // they exist.
    QMenu* statusMenu() const { return m_statusMenu.get(); }
    ControlView* controlWindow() const { return m_controlWindow.get(); }
    BubbleController* notesShelf() const { return m_bubbleController.get(); }

private:
    // Lazily created objects.
    AccountManager& accountManager();
    DictationCoordinator& coordinator();
    TelemetryService& telemetry();
    AppModel& model();
    DayStore& dayStore();
    BubbleController& bubbleController();

    void installCallbacks();
    void handleStateChange(DictationState state, const DictationDestination& destination);
    void rememberLastTranscript(const QString& text);
    void logInstallDiagnostics();
    void logSession();
    void showLaterPlatformNotice(const PlatformNotice& notice);
    void updateShortcutSetupGuide();

    void setupStatusItem();
    void updateStatusItem(DictationState state);
    void updateStatusMenuItems();
    void refreshMenu();
    void applyPasteShortcut(const Hotkey& hotkey);
    void rebuildMicrophoneMenu();
    void toggleDictation();
    void captureToBubble();
    void toggleNotesShelf();

    void setupControlWindow();
    void openWindow();

    void setupSystemObservers();
    void handleWillSleep();
    void handleDidWake();
    void handleScreenConfigurationChanged();
    void forgetHeldHotkeys();

    void pasteLastTranscript();
    void repaste(std::optional<qint64> returnTo);

    // Read once at start-up.
    RuntimeSettings m_settings;
    BackendConfig m_backendConfig;
    // Every background task of the run; shut down before anything it uses goes away.
    TaskScope m_tasks;

    // Platform layers.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<QtMainQueue> m_mainQueue;
    std::unique_ptr<CurlHttpClient> m_http;
    std::unique_ptr<SecretServiceKeychain> m_keychain;
    std::unique_ptr<KeychainWriteQueue> m_keychainWrites;
    std::unique_ptr<EventTapThread> m_eventTapThread;
    // What the desktop offers; the implementations below are picked from it.
    DesktopSession m_session;
    // What does not work in this session, logged at launch and shown on the home page.
    QList<PlatformNotice> m_platformNotices;
    // What stops working later; each notice is logged and shown as it comes.
    std::unique_ptr<PlatformNoticeBoard> m_laterPlatformNotices;
    std::unique_ptr<EventTaps> m_taps;
    std::unique_ptr<Workspace> m_workspace;
    // Owns the process's one AT-SPI worker, which the focus readers share.
    std::unique_ptr<AccessibilityAtspi> m_accessibility;
    std::unique_ptr<FocusAccessibilityAtspi> m_focusAccessibility;
    std::unique_ptr<AccessibilityPermissionAtspi> m_accessibilityPermission;
    std::unique_ptr<MicrophonePermissionPulse> m_microphonePermission;
    std::unique_ptr<DesktopSettingsLinux> m_desktopSettings;
    std::unique_ptr<Pasteboard> m_pasteboard;
    // The PRIMARY selection, for terminals that paste with Shift+Insert.
    std::unique_ptr<Pasteboard> m_primarySelection;
    std::unique_ptr<KeyInjector> m_keyInjector;
    std::unique_ptr<PointerInjectorX11> m_pointerInjector;
    std::unique_ptr<WindowActivationX11> m_windowActivation;
    std::unique_ptr<WindowStackingX11> m_windowStacking;
    std::unique_ptr<AudioCapturePulse> m_audioCapture;
    std::unique_ptr<AudioInputDevices> m_inputDevices;
    std::unique_ptr<SpeechEngineRouter> m_speechEngine;
    std::unique_ptr<LanguageModelRuntimeUnavailable> m_languageModelRuntime;
    std::unique_ptr<HubAccessToken> m_hubToken;
    std::unique_ptr<ModelDownloads> m_speechModels;
    std::unique_ptr<ModelHubClient> m_modelHub;
    std::unique_ptr<HubBridge> m_modelDownloader;
    std::unique_ptr<TokenizerLibraryUnavailable> m_tokenizerLibrary;
    std::unique_ptr<TransformersLoader> m_tokenizerLoader;
    std::unique_ptr<ColorSchemePortal> m_colorScheme;
    std::unique_ptr<ReduceMotionPortal> m_reduceMotion;
    std::unique_ptr<FaviconLoader> m_favicons;
    std::unique_ptr<PageServices> m_pageServices;
    std::unique_ptr<AppAppearance> m_appearance;
    std::unique_ptr<SoundOutputQt> m_soundOutput;
    std::unique_ptr<HUDSounds> m_sounds;
    std::unique_ptr<DesktopApplicationsX11> m_applications;
    std::unique_ptr<InstallIdentity> m_installIdentity;

    // The services, stores and panels, in the order they are made.
    std::unique_ptr<PermissionsManager> m_permissions;
    std::unique_ptr<CustomVocabularyStore> m_vocabStore;
    std::unique_ptr<PersonalizationStore> m_personalizationStore;
    std::unique_ptr<TextShortcutStore> m_shortcutStore;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<TranscriptHistoryStore> m_historyStore;
    std::unique_ptr<UsageTracker> m_usageTracker;
    std::shared_ptr<SupabaseAccountBackend> m_backendAPI;
    std::unique_ptr<FocusLedgers> m_focusLedgers;
    // Shared by both inserters: a re-paste into a terminal counts as its last paste too.
    std::unique_ptr<TerminalPastes> m_terminalPastes;
    std::unique_ptr<OwnFocusedField> m_ownFocusedField;
    std::unique_ptr<FocusInspector> m_focusInspector;
    std::unique_ptr<PasteDeliveryVerifier> m_deliveryVerifier;
    std::unique_ptr<CorrectionProbe> m_correctionProbe;
    std::unique_ptr<InjectedPasteKeySender> m_pasteKeys;
    std::unique_ptr<ClipboardPasteInserter> m_pasteInserter;
    std::unique_ptr<HotkeySetup> m_hotkeySetup;
    std::unique_ptr<RecordingHUD> m_hud;
    std::unique_ptr<CopyToast> m_copyToast;
    std::unique_ptr<BubbleNotesStore> m_bubbleNotesStore;
    std::unique_ptr<DailyGoalsStore> m_dailyGoalsStore;

    // Made on first use, in this order of dependence.
    std::unique_ptr<AccountManager> m_accountManager;
    std::unique_ptr<Transcriber> m_transcriber;
    // Steers the primary engine inside m_transcriber, so it goes first.
    std::unique_ptr<PrimaryModelSwitch> m_primaryModelSwitch;
    std::unique_ptr<CloudFormatter> m_cloudFormatter;
    std::unique_ptr<SwitchableFormatter> m_formatter;
    std::unique_ptr<ClipboardPasteInserter> m_dictationInserter;
    std::unique_ptr<CustomTermPreserver> m_termPreserver;
    std::unique_ptr<ActiveTargetInspector> m_targetInspector;
    std::unique_ptr<DictationCoordinator> m_coordinator;
    std::unique_ptr<TelemetryService> m_telemetry;
    std::unique_ptr<DayStore> m_dayStore;
    std::unique_ptr<NoteDragOut> m_noteDragOut;
    std::unique_ptr<BubbleController> m_bubbleController;
    std::unique_ptr<AppModel> m_model;

    // The shell's own surfaces.
    std::unique_ptr<QMenu> m_statusMenu;
    // One of the two: the StatusNotifierItem where the session has a host for it, else Qt's
    // tray icon (an XEmbed tray, or Qt's own item for a host that comes later).
    std::unique_ptr<StatusNotifierItem> m_notifierItem;
    // The ink of the idle mark last written into the item's icon theme folder.
    std::optional<QColor> m_statusIconThemeInk;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<TrayPanelX11> m_trayPanel;
    QAction* m_toggleDictationAction = nullptr;
    QAction* m_captureAction = nullptr;
    QAction* m_notesAction = nullptr;
    QAction* m_pasteLastAction = nullptr;
    QMenu* m_microphoneMenu = nullptr;
    std::optional<Hotkey> m_statusMenuPasteHotkey;
    bool m_isStatusMenuOpen = false;
    bool m_statusMenuRefreshPending = false;
    std::optional<qint64> m_appBeforeMenu;
    std::unique_ptr<LaunchAtLoginItem> m_loginItem;
    std::unique_ptr<StartAtLoginActions> m_startAtLogin;
    std::unique_ptr<SettingsPageServices> m_settingsPage;
    std::unique_ptr<ControlView> m_controlWindow;
    std::unique_ptr<SleepWatcher> m_sleepWatcher;

    std::optional<QString> m_lastTranscript;
    QStringList m_pendingLaunchURLs;
    bool m_didFinishLaunch = false;
    const bool m_activateAtLaunch;
    // Callbacks installed on other objects do nothing once the delegate is gone.
    LifetimeGuard m_guard;
};
