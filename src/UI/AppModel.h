/*
 * Holds the application's observable settings and state: a view reads a property through its
 * getter and hears of changes through the matching signal. Edits come back either as a plain
 * setter, most of which forward to a private publish method for that field, or as an action method
 * that may also touch one of the services. The services arrive as one struct of references at
 * construction and are kept for the model's lifetime. Hotkey recording adds shared state of its
 * own, made up of the slot being recorded, a pending modifier and pointers to the running shortcut
 * managers. The public callbacks and those manager pointers start out empty and are filled after
 * construction, so code that uses them has to allow for their absence.
 */
#pragma once

#include "Engine/Day/DailyGoal.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Day/Routine.h"
#include "Engine/DictationMode.h"
#include "Engine/DictationState.h"
#include "Engine/Notes/BubbleNote.h"
#include "Engine/Notes/BubbleNoteLayout.h"
#include "Engine/Notes/NotesPluginConfig.h"
#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Engine/Personalization/StyleCategory.h"
#include "Engine/Personalization/TargetContext.h"
#include "Engine/SpeechModelState.h"
#include "Engine/TranscriptEntry.h"
#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Vocabulary/CustomWord.h"
#include "Engine/Vocabulary/TextShortcut.h"
#include "Input/Hotkey.h"
#include "Input/ShortcutRecovery.h"
#include "Input/ShortcutSetupGuide.h"
#include "Input/TalkMode.h"
#include "Platform/Session/PlatformNotice.h"
#include "UI/HUD/HUDSoundEffect.h"
#include "UI/HUD/HUDStyle.h"
#include "UI/Theme/AppearanceSetting.h"

#include <QHash>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Forward declarations are enough here because the header uses these types only through
// references, pointers and smart pointers. DayStore cannot join them: its nested FocusRhythm is
// used by value below, and a nested type needs the full class definition.
class AccountManager;
class AppAppearance;
class BubbleController;
class BubbleNotesStore;
class CustomVocabularyStore;
class DailyGoalsStore;
class DesktopApplications;
class DictationCoordinator;
class EscapeMonitor;
class FeedbackService;
class HotkeyManager;
class HUDSoundPlayer;
class MainQueue;
class Pasteboard;
class PermissionsManager;
class PersonalizationStore;
class RecordingKeyMonitor;
class TelemetryService;
class TextShortcutStore;
class TranscriptHistoryStore;
class UsageTracker;
class QWidget;
class UserDefaults;
struct RecordedKey;

// What the application model is built over; the composition root owns every one of them for
// the life of the model.
struct AppModelServices
{
    // The reference members mean this struct cannot be default-constructed or assigned to
    // afterwards; each one must be bound when the struct is created. With positional
    // initialisation the values follow declaration order, so moving a member also means changing
    // the code that fills the struct.
    DictationCoordinator& coordinator;
    PermissionsManager& permissions;
    CustomVocabularyStore& store;
    TranscriptHistoryStore& historyStore;
    UsageTracker& usage;
    AccountManager& account;
    TelemetryService& telemetry;
    PersonalizationStore& personalization;
    // These are spoken-text shortcuts that expand to a replacement, not key combinations. The key
    // combinations are Hotkey values and reach the model separately through setShortcutManagers
    // and the hotkey setters.
    TextShortcutStore& shortcuts;
    BubbleNotesStore& bubbleNotesStore;
    DailyGoalsStore& dailyGoalsStore;
    DayStore& dayStore;
    BubbleController& bubbleController;
    // Held by reference like the stores, so a copy of this struct still refers to the same
    // settings object and a write through either copy is seen by both.
    UserDefaults& defaults;
    MainQueue& mainQueue;
    DesktopApplications& applications;
    HUDSoundPlayer& sounds;
    AppAppearance& appearance;
    // The general clipboard, for copying notes.
    Pasteboard& pasteboard;
    // Opens the one shared image viewer: the image, its file, the window to centre on (may be
    // null) and the caption. Empty while there is no viewer.
    std::function<void(const QImage&, const QString&, QWidget*, const QString&)> showImage;
    // Builds the feedback service on its first use.
    std::function<std::unique_ptr<FeedbackService>()> makeFeedback;
};

// The one observable model of the application: the settings and state the views show, mirrors
// of the stores they edit, and the actions they call. Every property announces each
// assignment, after the value is stored, unless an action compares first.
// NOTE: main thread only.
class AppModel final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(DictationState state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(SpeechModelState speechModelState READ speechModelState WRITE setSpeechModelState NOTIFY
            speechModelStateChanged)
    Q_PROPERTY(bool speechModelNeedsRepair READ speechModelNeedsRepair WRITE setSpeechModelNeedsRepair NOTIFY
            speechModelNeedsRepairChanged)
    Q_PROPERTY(bool micGranted READ micGranted NOTIFY micGrantedChanged)
    Q_PROPERTY(bool accessibilityGranted READ accessibilityGranted NOTIFY accessibilityGrantedChanged)
    Q_PROPERTY(bool micRequestInFlight READ micRequestInFlight NOTIFY micRequestInFlightChanged)
    Q_PROPERTY(bool micNeedsSettings READ micNeedsSettings NOTIFY micNeedsSettingsChanged)
    Q_PROPERTY(bool accessibilityNeedsSettings READ accessibilityNeedsSettings NOTIFY accessibilityNeedsSettingsChanged)
    Q_PROPERTY(bool hotkeyReady READ hotkeyReady WRITE setHotkeyReady NOTIFY hotkeyReadyChanged)
    Q_PROPERTY(std::optional<ShortcutRecovery> shortcutRecovery READ shortcutRecovery NOTIFY shortcutRecoveryChanged)
    Q_PROPERTY(Hotkey talkHotkey READ talkHotkey WRITE setTalkHotkey NOTIFY talkHotkeyChanged)
    Q_PROPERTY(
        Hotkey captureNotesHotkey READ captureNotesHotkey WRITE setCaptureNotesHotkey NOTIFY captureNotesHotkeyChanged)
    Q_PROPERTY(Hotkey pasteLastHotkey READ pasteLastHotkey WRITE setPasteLastHotkey NOTIFY pasteLastHotkeyChanged)
    Q_PROPERTY(TalkMode talkMode READ talkMode NOTIFY talkModeChanged)
    Q_PROPERTY(TalkMode captureNotesMode READ captureNotesMode NOTIFY captureNotesModeChanged)
    Q_PROPERTY(std::optional<Hotkey::Slot> recordingSlot READ recordingSlot NOTIFY recordingSlotChanged)
    Q_PROPERTY(std::optional<Hotkey::Slot> shortcutConflict READ shortcutConflict NOTIFY shortcutConflictChanged)
    Q_PROPERTY(bool shortcutReserved READ shortcutReserved NOTIFY shortcutReservedChanged)
    Q_PROPERTY(bool cleanupEnabled READ cleanupEnabled NOTIFY cleanupEnabledChanged)
    Q_PROPERTY(DictationMode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(bool rewriteMode READ rewriteMode NOTIFY rewriteModeChanged)
    Q_PROPERTY(bool mergeEnabled READ mergeEnabled NOTIFY mergeEnabledChanged)
    Q_PROPERTY(AppearanceSetting appearance READ appearance NOTIFY appearanceChanged)
    Q_PROPERTY(HUDStyle hudStyle READ hudStyle NOTIFY hudStyleChanged)
    Q_PROPERTY(bool startAtLogin READ startAtLogin WRITE setStartAtLogin NOTIFY startAtLoginChanged)
    Q_PROPERTY(
        bool hudConfettiEnabled READ hudConfettiEnabled WRITE setHudConfettiEnabled NOTIFY hudConfettiEnabledChanged)
    Q_PROPERTY(bool hudSoundsEnabled READ hudSoundsEnabled NOTIFY hudSoundsEnabledChanged)
    Q_PROPERTY(HUDSoundEffect hudStartSound READ hudStartSound NOTIFY hudStartSoundChanged)
    Q_PROPERTY(HUDSoundEffect hudRewardSound READ hudRewardSound NOTIFY hudRewardSoundChanged)
    Q_PROPERTY(QList<CustomWord> customWords READ customWords WRITE setCustomWords NOTIFY customWordsChanged)
    Q_PROPERTY(std::vector<FormattingProfile> profiles READ profiles NOTIFY profilesChanged)
    Q_PROPERTY(FormattingStyle defaultStyle READ defaultStyle NOTIFY defaultStyleChanged)
    Q_PROPERTY(QList<TextShortcut> textShortcuts READ textShortcuts WRITE setTextShortcuts NOTIFY textShortcutsChanged)
    Q_PROPERTY(bool siteMatchingEnabled READ siteMatchingEnabled WRITE setSiteMatchingEnabled NOTIFY
            siteMatchingEnabledChanged)
    Q_PROPERTY(QList<TranscriptEntry> history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(bool historyEnabled READ historyEnabled WRITE setHistoryEnabled NOTIFY historyEnabledChanged)
    Q_PROPERTY(QList<BubbleNote> bubbleNotes READ bubbleNotes NOTIFY bubbleNotesChanged)
    Q_PROPERTY(bool bubbleNotesVisible READ bubbleNotesVisible NOTIFY bubbleNotesVisibleChanged)
    Q_PROPERTY(bool bubbleNotesCollapsed READ bubbleNotesCollapsed NOTIFY bubbleNotesCollapsedChanged)
    Q_PROPERTY(BubbleNoteLayout notesLayout READ notesLayout NOTIFY notesLayoutChanged)
    Q_PROPERTY(NotesPluginConfig notesPlugins READ notesPlugins NOTIFY notesPluginsChanged)
    Q_PROPERTY(QList<DailyGoal> goals READ goals NOTIFY goalsChanged)
    Q_PROPERTY(int goalDayStartHour READ goalDayStartHour NOTIFY goalDayStartHourChanged)
    Q_PROPERTY(QList<Routine> dayRoutines READ dayRoutines NOTIFY dayRoutinesChanged)
    Q_PROPERTY(DayStore::FocusRhythm dayFocusRhythm READ dayFocusRhythm NOTIFY dayFocusRhythmChanged)
    Q_PROPERTY(qint64 allTimeWords READ allTimeWords NOTIFY allTimeWordsChanged)
    Q_PROPERTY(qint64 dictationCount READ dictationCount NOTIFY dictationCountChanged)
    Q_PROPERTY(QList<qint64> usageLastSevenDays READ usageLastSevenDays NOTIFY usageLastSevenDaysChanged)
    Q_PROPERTY(double allTimeSeconds READ allTimeSeconds NOTIFY allTimeSecondsChanged)
    Q_PROPERTY(qint64 timedWords READ timedWords NOTIFY timedWordsChanged)
    Q_PROPERTY(
        std::optional<QString> signedInEmail READ signedInEmail WRITE setSignedInEmail NOTIFY signedInEmailChanged)
    Q_PROPERTY(bool tutorialDismissed READ tutorialDismissed WRITE setTutorialDismissed NOTIFY tutorialDismissedChanged)

public:
    // An application that is running now, for the writing-style picker.
    struct RunningApp
    {
        // The id and the display name are both plain strings, so the compiler will not notice if
        // they are swapped when a RunningApp is filled by position.
        QString id;
        QString name;

        // Compares both fields: two entries with the same id but different names are unequal. Code
        // that wants one row for each application should compare id alone.
        bool operator==(const RunningApp&) const = default;
    };

    // The struct is taken by value, but copying it copies only the bindings and the std::function
    // objects. The services themselves are shared, so each one must outlive this model.
    explicit AppModel(AppModelServices services, QObject* parent = nullptr);
    // Must be defined where FeedbackService and RecordingKeyMonitor are complete types. Both are
    // held in a unique_ptr and only forward-declared here, so a destructor defaulted in this
    // header would not compile wherever it was instantiated.
    ~AppModel() override;
    Q_DISABLE_COPY(AppModel)

    DictationState state() const { return m_state; }
    // Says how far the model has got, while speechModelNeedsRepair is a separate flag with its own
    // signal. A view that shows both should listen to both signals.
    SpeechModelState speechModelState() const { return m_speechModelState; }
    // The speech model is there but was refused as damaged; PocketSphinx runs in its place.
    bool speechModelNeedsRepair() const { return m_speechModelNeedsRepair; }
    // There is no public setter for the microphone flag, unlike accessibilityGranted, which can be
    // overridden from outside. It changes through the private publishMicGranted.
    bool micGranted() const { return m_micGranted; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    bool micRequestInFlight() const { return m_micRequestInFlight; }
    bool micNeedsSettings() const { return m_micNeedsSettings; }
    bool accessibilityNeedsSettings() const { return m_accessibilityNeedsSettings; }
    bool hotkeyReady() const { return m_hotkeyReady; }
    // Returned by reference to the member, so what it refers to changes with the next assignment.
    // Copy it first if the old value is needed after calling anything that may publish. The same
    // holds for the other getters that return a const reference.
    const std::optional<ShortcutRecovery>& shortcutRecovery() const { return m_shortcutRecovery; }
    const Hotkey& talkHotkey() const { return m_talkHotkey; }
    const Hotkey& captureNotesHotkey() const { return m_captureNotesHotkey; }
    const Hotkey& pasteLastHotkey() const { return m_pasteLastHotkey; }
    // The property has no WRITE accessor because the mode is chosen together with a slot; change
    // it through setTalkMode.
    TalkMode talkMode() const { return m_talkMode; }
    TalkMode captureNotesMode() const { return m_captureNotesMode; }
    // Empty when no shortcut is being recorded. At most one slot can be recording at a time, since
    // there is room for just one value.
    const std::optional<Hotkey::Slot>& recordingSlot() const { return m_recordingSlot; }
    // Names a slot rather than giving a yes or no, so a view can say which shortcut is in the way;
    // empty means there is no conflict. A reserved combination is reported separately by
    // shortcutReserved, so check both.
    const std::optional<Hotkey::Slot>& shortcutConflict() const { return m_shortcutConflict; }
    bool shortcutReserved() const { return m_shortcutReserved; }
    bool cleanupEnabled() const { return m_cleanupEnabled; }
    DictationMode mode() const { return m_mode; }
    bool rewriteMode() const { return m_rewriteMode; }
    bool mergeEnabled() const { return m_mergeEnabled; }
    // Why self-correction repair cannot run on this computer; none when it can.
    std::optional<QString> mergeUnavailableReason() const { return m_mergeUnavailableReason; }
    // What does not work in this desktop session, and what to do.
    const QList<PlatformNotice>& desktopNotices() const { return m_desktopNotices; }
    // How the shortcuts are bound where the desktop keeps the keys; none where Mirvane hears them.
    const std::optional<ShortcutSetupGuide>& shortcutSetupGuide() const { return m_shortcutSetupGuide; }
    AppearanceSetting appearance() const { return m_appearance; }
    HUDStyle hudStyle() const { return m_hudStyle; }
    bool startAtLogin() const { return m_startAtLogin; }
    bool hudConfettiEnabled() const { return m_hudConfettiEnabled; }
    bool hudSoundsEnabled() const { return m_hudSoundsEnabled; }
    HUDSoundEffect hudStartSound() const { return m_hudStartSound; }
    HUDSoundEffect hudRewardSound() const { return m_hudRewardSound; }
    const QList<CustomWord>& customWords() const { return m_customWords; }
    // A std::vector, unlike the QList mirrors around it, so code that handles both cannot pass one
    // where the other is expected.
    const std::vector<FormattingProfile>& profiles() const { return m_profiles; }
    const FormattingStyle& defaultStyle() const { return m_defaultStyle; }
    const QList<TextShortcut>& textShortcuts() const { return m_textShortcuts; }
    bool siteMatchingEnabled() const { return m_siteMatchingEnabled; }
    const QList<TranscriptEntry>& history() const { return m_history; }
    bool historyEnabled() const { return m_historyEnabled; }
    const QList<BubbleNote>& bubbleNotes() const { return m_bubbleNotes; }
    bool bubbleNotesVisible() const { return m_bubbleNotesVisible; }
    bool bubbleNotesCollapsed() const { return m_bubbleNotesCollapsed; }
    BubbleNoteLayout notesLayout() const { return m_notesLayout; }
    const NotesPluginConfig& notesPlugins() const { return m_notesPlugins; }
    const QList<DailyGoal>& goals() const { return m_goals; }
    int goalDayStartHour() const { return m_goalDayStartHour; }
    const QList<Routine>& dayRoutines() const { return m_dayRoutines; }
    DayStore::FocusRhythm dayFocusRhythm() const { return m_dayFocusRhythm; }
    qint64 allTimeWords() const { return m_allTimeWords; }
    qint64 dictationCount() const { return m_dictationCount; }
    // Starts with seven zeros rather than empty, so a view can index 0 to 6 before any usage has
    // been loaded.
    const QList<qint64>& usageLastSevenDays() const { return m_usageLastSevenDays; }
    double allTimeSeconds() const { return m_allTimeSeconds; }
    qint64 timedWords() const { return m_timedWords; }
    // An empty optional is a different value from an optional holding an empty string, so test
    // has_value() rather than the text.
    const std::optional<QString>& signedInEmail() const { return m_signedInEmail; }
    bool tutorialDismissed() const { return m_tutorialDismissed; }

    // Assigned by the views and the composition root.
    void setState(DictationState value) { publishState(value); }
    // Passes the value straight on with no comparison at this level. A handler of the change
    // signal that writes the same value back would therefore risk calling itself again; compare
    // before writing from such a handler.
    void setSpeechModelState(SpeechModelState value) { publishSpeechModelState(value); }
    // Declared without an inline body because it has no private publish counterpart to forward to,
    // so the field and its signal are handled in the setter's own definition.
    void setSpeechModelNeedsRepair(bool value);
    // The latest speech model download, absent when none ran this session.
    const std::optional<ModelDownloads::Status>& modelDownload() const { return m_modelDownload; }
    // Takes a plain status rather than an optional, so this setter can replace one download's
    // status with another but offers no way back to absent. The value is not a Q_PROPERTY;
    // observers connect to modelDownloadChanged and read modelDownload().
    void setModelDownload(const ModelDownloads::Status& status);
    void setHotkeyReady(bool value) { publishHotkeyReady(value); }
    // Accessibility taken as granted because an event tap installed although the trust check said no.
    void setAccessibilityGranted(bool value) { publishAccessibilityGranted(value); }
    // Setting the value here changes what the model reports for the talk key. The running
    // HotkeyManager is a separate object, reached through the pointers given to
    // setShortcutManagers.
    void setTalkHotkey(const Hotkey& value) { publishTalkHotkey(value); }
    void setCaptureNotesHotkey(const Hotkey& value) { publishCaptureNotesHotkey(value); }
    void setPasteLastHotkey(const Hotkey& value) { publishPasteLastHotkey(value); }
    void setStartAtLogin(bool value) { publishStartAtLogin(value); }
    void setHudConfettiEnabled(bool value) { publishHudConfettiEnabled(value); }
    // Replaces the whole list rather than one word. For a single edit use addWord, updateWord or
    // removeWord.
    void setCustomWords(const QList<CustomWord>& value) { publishCustomWords(value); }
    void setTextShortcuts(const QList<TextShortcut>& value) { publishTextShortcuts(value); }
    // Only forwards to the publish method. Use storeSiteMatching when the choice must also reach
    // the place dictation reads it from, otherwise the switch and the behaviour can disagree.
    void setSiteMatchingEnabled(bool value) { publishSiteMatchingEnabled(value); }
    void setHistory(const QList<TranscriptEntry>& value) { publishHistory(value); }
    void setHistoryEnabled(bool value) { publishHistoryEnabled(value); }
    void setSignedInEmail(const std::optional<QString>& value) { publishSignedInEmail(value); }
    void setTutorialDismissed(bool value) { publishTutorialDismissed(value); }

    // Called at the end of every refreshPermissions(); filled by the shortcut setup.
    std::function<void()> onPermissionsRefreshed;
    // Called by the home page's shortcut-recovery card; the model never calls it.
    std::function<void()> onRelaunchRequested;
    // Called by the home page's download card; the model never calls them.
    std::function<void()> onCancelModelDownload;
    // Takes the model's identifier, while cancelling takes none. Calling an empty std::function
    // throws std::bad_function_call, so test the callback before invoking it; the same applies to
    // the other callbacks declared here.
    std::function<void(const QString& model)> onStartModelDownload;
    // Called by the settings' model choice; the model never calls them.
    std::function<void(const QString& model)> onRemoveModel;
    // Keeps the model hub's access token in the keyring (an empty one forgets it); the reason
    // when it was not kept.
    std::function<std::optional<QString>(const QByteArray& token)> onStoreHubAccessToken;
    // Where the access token comes from now.
    enum class HubTokenSource { none, keyring, environment };
    // Asked at the moment of use rather than mirrored in a field, and there is no signal for it. A
    // view has to call it again after storing or forgetting a token to show the current source.
    std::function<HubTokenSource()> hubAccessTokenSource;

    // The running shortcuts, which recording pauses; any may be null.
    void setShortcutManagers(
        HotkeyManager* talk, HotkeyManager* captureNotes, HotkeyManager* pasteLast, EscapeMonitor* escape);

    // Start-up and actions.
    void recordTranscript(const QString& text, const std::optional<TargetContext>& target, double audioSeconds);
    // Since onPermissionsRefreshed runs at the end of each refresh, a handler installed there must
    // not call refreshPermissions again unconditionally, or the two would call each other without
    // end.
    void refreshPermissions();
    // Assigns only when the card differs.
    void setShortcutRecovery(std::optional<ShortcutRecovery> recovery);
    // Takes no argument, so the result depends on the state at the time of the call. Calling it
    // twice is not the same as calling it once; guard against repeated events from one key press
    // or click.
    void toggle();
    void setMode(DictationMode mode);
    void setAppearance(AppearanceSetting appearance);
    void setHUDStyle(HUDStyle style);
    void setHUDSoundsEnabled(bool enabled);
    void setHUDStartSound(HUDSoundEffect effect);
    void setHUDRewardSound(HUDSoundEffect effect);
    // The model has mode fields for the talk and capture-notes shortcuts, m_talkMode and
    // m_captureNotesMode, but none for paste-last. A new slot with a mode of its own needs a
    // field, a property and a signal as well as a case here.
    TalkMode talkModeFor(Hotkey::Slot slot) const;
    // The two modes have separate signals, so a view showing both has to connect to
    // talkModeChanged and captureNotesModeChanged.
    void setTalkMode(TalkMode mode, Hotkey::Slot slot);
    // Whether repair can run at all is kept apart, in mergeUnavailableReason. A switch for this
    // setting should consult that reason as well as mergeEnabled.
    void setMergeEnabled(bool enabled);
    // Set once at launch from the language-model runtime.
    void setMergeUnavailableReason(const std::optional<QString>& reason);
    // Set at launch from the desktop session.
    void setDesktopNotices(const QList<PlatformNotice>& notices);
    // What stopped working later; a notice shown already is not added again.
    void addDesktopNotice(const PlatformNotice& notice);
    // A notice that no longer holds (a question the desktop asked has been answered).
    void removeDesktopNotice(const PlatformNotice& notice);
    // Passing an empty optional removes the guide. Observers learn of it through
    // shortcutSetupGuideChanged, because the guide is not declared as a Q_PROPERTY.
    void setShortcutSetupGuide(const std::optional<ShortcutSetupGuide>& guide);
    // Returns nothing, so a caller cannot learn from the call itself whether the word was taken.
    // Watch customWordsChanged and read customWords() for the outcome.
    void addWord(const QString& canonical, const QStringList& aliases);
    // Adds a text replacement to the list behind textShortcuts(), not a key binding. For example,
    // a spoken "my sign-off" could stand for a longer closing line.
    void addShortcut(const QString& spoken, const QString& replacement);
    // The dictionary page's edits: each changes its store, then publishes the store's list.
    void updateWord(const CustomWord& word);
    // Identified by id rather than by spelling, so two entries with the same text remain
    // separately removable.
    void removeWord(const QUuid& id);
    void removeShortcut(const QUuid& id);
    void grantMic();
    // Computed on request and without a signal of its own. A view that depends on it must ask
    // again when something relevant changes, tutorialDismissedChanged among them.
    bool tutorialPending() const;
    // Not const because the first call may have to create the service through makeFeedback and
    // keep it in m_feedback. The model retains ownership: callers get a reference and must not
    // delete it or use it after the model is gone.
    FeedbackService& feedback();
    // The notes shelf, for the pages that show or change it.
    BubbleController& bubbleController() const { return m_services.bubbleController; }

    // Notes. A note's image is found only by a bare file name inside the notes' image folder.
    // Puts the note's image (PNG, and TIFF when it converts) or else its text on the clipboard.
    void copyBubbleNote(const BubbleNote& note);
    // A null image when the name is not usable or nothing loads.
    QImage bubbleNoteImage(const BubbleNote& note) const;
    // Returns nothing, so the caller is not told whether a viewer opened. Use bubbleNoteImage
    // first when the difference matters, since it returns a null image if nothing loads.
    void showBubbleNoteImage(const BubbleNote& note);

    // Shortcut recording: starts recording `slot`, or cancels it when it is the one recording.
    void toggleRecordingShortcut(Hotkey::Slot slot);

    // Writing styles.
    void setDefaultStyle(const FormattingStyle& style);
    // Takes a complete profile, while the enable, category and remove calls below need just its
    // id. Those narrower calls spare a view from sending back a whole profile that may have gone
    // stale.
    void addProfile(const FormattingProfile& profile);
    void updateProfile(const FormattingProfile& profile);
    void setProfileEnabled(const QUuid& id, bool enabled);
    void setProfileCategory(const QUuid& id, StyleCategory category);
    void removeProfile(const QUuid& id);
    // The writing-style page's switch: publishes the value and stores it where dictation reads it.
    void storeSiteMatching(bool enabled);
    // The caller supplies an edit instead of a finished style: the function receives a style by
    // non-const reference and changes it in place. An edit that sets one field leaves the style's
    // other fields as they were. The reference is meant for the duration of the call, so the
    // function should not keep it.
    void updateStyles(StyleCategory category, const std::function<void(FormattingStyle&)>& change);
    // Not const, so a const view of the model cannot call it. The same is true of
    // catalogSuggestions, whereas runningAppChoices and installedAppChoices are const.
    std::vector<FormattingProfile> missingStarterProfiles();
    void addStarterPresets();
    std::vector<AppCatalog::Entry> catalogSuggestions();
    QList<RunningApp> runningAppChoices() const;
    // Every installed application the menus list, but this program, by name.
    QList<RunningApp> installedAppChoices() const;
    // A null icon when the application is not installed; each id is looked up once.
    QIcon appIcon(const QString& bundleID);

Q_SIGNALS:
    // The change signals carry no value. A handler reads the getter instead, which already returns
    // the new value because it is stored before the signal goes out. A property added to this
    // class needs its own signal here, named in its NOTIFY.
    void stateChanged();
    void speechModelStateChanged();
    void speechModelNeedsRepairChanged();
    // Has no Q_PROPERTY behind it, so generic code that walks the meta-object's properties will
    // miss it; connect to the signal directly. desktopNoticesChanged and shortcutSetupGuideChanged
    // are in the same position.
    void modelDownloadChanged();
    void desktopNoticesChanged();
    void micGrantedChanged();
    void accessibilityGrantedChanged();
    void micRequestInFlightChanged();
    void micNeedsSettingsChanged();
    void accessibilityNeedsSettingsChanged();
    void hotkeyReadyChanged();
    void shortcutRecoveryChanged();
    void shortcutSetupGuideChanged();
    void talkHotkeyChanged();
    void captureNotesHotkeyChanged();
    void pasteLastHotkeyChanged();
    void talkModeChanged();
    void captureNotesModeChanged();
    void recordingSlotChanged();
    void shortcutConflictChanged();
    void shortcutReservedChanged();
    void cleanupEnabledChanged();
    void modeChanged();
    void rewriteModeChanged();
    void mergeEnabledChanged();
    void appearanceChanged();
    void hudStyleChanged();
    void startAtLoginChanged();
    void hudConfettiEnabledChanged();
    void hudSoundsEnabledChanged();
    void hudStartSoundChanged();
    void hudRewardSoundChanged();
    void customWordsChanged();
    void profilesChanged();
    void defaultStyleChanged();
    void textShortcutsChanged();
    void siteMatchingEnabledChanged();
    void historyChanged();
    void historyEnabledChanged();
    void bubbleNotesChanged();
    void bubbleNotesVisibleChanged();
    void bubbleNotesCollapsedChanged();
    void notesLayoutChanged();
    void notesPluginsChanged();
    void goalsChanged();
    void goalDayStartHourChanged();
    void dayRoutinesChanged();
    void dayFocusRhythmChanged();
    void allTimeWordsChanged();
    void dictationCountChanged();
    void usageLastSevenDaysChanged();
    void allTimeSecondsChanged();
    void timedWordsChanged();
    void signedInEmailChanged();
    void tutorialDismissedChanged();

private:
    // The publish methods are the private way to change a mirrored field and announce it.
    // Assigning a member directly elsewhere would leave the views showing the old value, since
    // nothing would emit the signal.
    void publishState(DictationState value);
    void publishSpeechModelState(SpeechModelState value);
    void publishMicGranted(bool value);
    void publishAccessibilityGranted(bool value);
    void publishMicRequestInFlight(bool value);
    void publishMicNeedsSettings(bool value);
    void publishAccessibilityNeedsSettings(bool value);
    void publishHotkeyReady(bool value);
    void publishShortcutRecovery(const std::optional<ShortcutRecovery>& value);
    void publishTalkHotkey(const Hotkey& value);
    void publishCaptureNotesHotkey(const Hotkey& value);
    void publishPasteLastHotkey(const Hotkey& value);
    void publishTalkMode(TalkMode value);
    void publishCaptureNotesMode(TalkMode value);
    void publishRecordingSlot(const std::optional<Hotkey::Slot>& value);
    void publishShortcutConflict(const std::optional<Hotkey::Slot>& value);
    void publishShortcutReserved(bool value);
    void publishCleanupEnabled(bool value);
    void publishMode(DictationMode value);
    void publishRewriteMode(bool value);
    void publishMergeEnabled(bool value);
    void publishAppearance(AppearanceSetting value);
    void publishHudStyle(HUDStyle value);
    void publishStartAtLogin(bool value);
    void publishHudConfettiEnabled(bool value);
    void publishHudSoundsEnabled(bool value);
    void publishHudStartSound(HUDSoundEffect value);
    void publishHudRewardSound(HUDSoundEffect value);
    void publishCustomWords(const QList<CustomWord>& value);
    // Takes the list to show as an argument, while publishProfilesFromStore takes none and works
    // from the store. Use the latter after a store edit, so that the mirror reflects what the
    // store actually kept.
    void publishProfiles(const std::vector<FormattingProfile>& value);
    void publishDefaultStyle(const FormattingStyle& value);
    void publishTextShortcuts(const QList<TextShortcut>& value);
    void publishSiteMatchingEnabled(bool value);
    void publishHistory(const QList<TranscriptEntry>& value);
    void publishHistoryEnabled(bool value);
    void publishBubbleNotes(const QList<BubbleNote>& value);
    void publishBubbleNotesVisible(bool value);
    void publishBubbleNotesCollapsed(bool value);
    void publishNotesLayout(BubbleNoteLayout value);
    void publishNotesPlugins(const NotesPluginConfig& value);
    void publishGoals(const QList<DailyGoal>& value);
    void publishGoalDayStartHour(int value);
    void publishDayRoutines(const QList<Routine>& value);
    void publishDayFocusRhythm(DayStore::FocusRhythm value);
    void publishAllTimeWords(qint64 value);
    void publishDictationCount(qint64 value);
    void publishUsageLastSevenDays(const QList<qint64>& value);
    void publishAllTimeSeconds(double value);
    void publishTimedWords(qint64 value);
    void publishSignedInEmail(const std::optional<QString>& value);
    void publishTutorialDismissed(bool value);

    // The usage figures have separate signals and no combined one. A view that derives one number
    // from several of them may see a mix of old and new values until the last signal has arrived.
    void refreshUsage();
    void refreshDay();
    void refreshGoals();
    void subscribeToStores();
    void forceRefinedDefaults();
    // Not const, because an answer can be remembered in m_installedCache, which is not declared
    // mutable.
    bool isInstalled(const QString& bundleID);
    void publishProfilesFromStore();

    // Must be balanced by endRecording on each way out, including cancelling. Recording pauses the
    // running shortcuts, and a path that skipped the ending could leave them paused.
    void beginRecording(Hotkey::Slot slot);
    void endRecording();
    // Returns a result, unlike handleRecordingFlags, which takes the same key type. Modifier
    // changes go through that other path so that a modifier alone can be told apart from one held
    // with another key.
    bool handleRecordedKey(const RecordedKey& key);
    void handleRecordingFlags(const RecordedKey& key);
    void commit(const Hotkey& hotkey);
    // Can return null, because setShortcutManagers accepts null for any of the managers; check the
    // result before using it. The pointer is non-const even though the method is const, since the
    // manager is not part of the model's own value.
    HotkeyManager* managerFor(Hotkey::Slot slot) const;
    // Returns a reference to the stored hotkey. Copy it before publishing a new value for the same
    // slot if the old binding is still needed, for instance to restore it.
    const Hotkey& hotkeyFor(Hotkey::Slot slot) const;
    // Handles both directions, so the managers stopped by a call with true are the ones to start
    // again with false. Any manager pointer may be null and has to be skipped.
    void pauseShortcuts(bool paused);

    // Declared first, so it is initialised before the other members and destroyed after them. The
    // owned feedback service and recording monitor are therefore gone before the callbacks stored
    // here. Constness of the model does not extend through these references, which is why const
    // methods can hand out a mutable service.
    AppModelServices m_services;

    // The initial values below are what a getter returns until something assigns the field, and
    // setting them this way emits no signal. A view should read the getters once when it is
    // created as well as connecting to the signals.
    DictationState m_state = DictationState::idle;
    SpeechModelState m_speechModelState = SpeechModelState::notStarted;
    bool m_speechModelNeedsRepair = false;
    std::optional<ModelDownloads::Status> m_modelDownload;
    // Permissions start as not granted, so nothing is reported as allowed before a check has been
    // made.
    bool m_micGranted = false;
    bool m_accessibilityGranted = false;
    bool m_micRequestInFlight = false;
    bool m_micNeedsSettings = false;
    bool m_accessibilityNeedsSettings = false;
    bool m_hotkeyReady = false;
    std::optional<ShortcutRecovery> m_shortcutRecovery;
    Hotkey m_talkHotkey;
    Hotkey m_captureNotesHotkey;
    Hotkey m_pasteLastHotkey;
    TalkMode m_talkMode = TalkMode::hold;
    TalkMode m_captureNotesMode = TalkMode::hold;
    std::optional<Hotkey::Slot> m_recordingSlot;
    std::optional<Hotkey::Slot> m_shortcutConflict;
    bool m_shortcutReserved = false;
    bool m_cleanupEnabled = true;
    DictationMode m_mode = DictationMode::onDevice;
    bool m_rewriteMode = false;
    bool m_mergeEnabled = false;
    // Has no change signal, so views must read it after launch has set it. A later change would
    // not reach a view that has already read it.
    std::optional<QString> m_mergeUnavailableReason;
    QList<PlatformNotice> m_desktopNotices;
    std::optional<ShortcutSetupGuide> m_shortcutSetupGuide;
    AppearanceSetting m_appearance = AppearanceSetting::light;
    HUDStyle m_hudStyle = HUDStyle::minimal;
    bool m_startAtLogin = false;
    bool m_hudConfettiEnabled = true;
    bool m_hudSoundsEnabled = true;
    HUDSoundEffect m_hudStartSound = HUDSoundEffect::deep;
    HUDSoundEffect m_hudRewardSound = HUDSoundEffect::lift;
    QList<CustomWord> m_customWords;
    std::vector<FormattingProfile> m_profiles;
    FormattingStyle m_defaultStyle;
    QList<TextShortcut> m_textShortcuts;
    bool m_siteMatchingEnabled = false;
    QList<TranscriptEntry> m_history;
    bool m_historyEnabled = false;
    QList<BubbleNote> m_bubbleNotes;
    bool m_bubbleNotesVisible = false;
    bool m_bubbleNotesCollapsed = false;
    BubbleNoteLayout m_notesLayout = BubbleNoteLayout::rows;
    NotesPluginConfig m_notesPlugins;
    QList<DailyGoal> m_goals;
    // A plain int, so the type itself does not keep it within the hours of a day. The value 4 is
    // also what views see before anything else is assigned.
    int m_goalDayStartHour = 4;
    QList<Routine> m_dayRoutines;
    DayStore::FocusRhythm m_dayFocusRhythm = DayStore::FocusRhythm::standard;
    qint64 m_allTimeWords = 0;
    qint64 m_dictationCount = 0;
    // Keep the length at seven when publishing a new list, as the type does not enforce it. With a
    // shorter list, a view that reads index 6 would run past the end.
    QList<qint64> m_usageLastSevenDays {0, 0, 0, 0, 0, 0, 0};
    // Starts at zero, so code that divides a word count by it must handle that case first. In
    // floating point, 0 words over 0 seconds gives NaN and 10 words over 0 seconds gives infinity.
    double m_allTimeSeconds = 0;
    qint64 m_timedWords = 0;
    std::optional<QString> m_signedInEmail;
    bool m_tutorialDismissed = false;

    // Stays null until the service is created, so reach it through feedback() and not directly.
    std::unique_ptr<FeedbackService> m_feedback;
    // These plain pointers are borrowed, unlike the smart pointers beside them. The objects must
    // stay alive while the model may still use them, or be replaced by null through
    // setShortcutManagers first.
    HotkeyManager* m_talkHotkeyManager = nullptr;
    HotkeyManager* m_captureNotesHotkeyManager = nullptr;
    HotkeyManager* m_pasteLastHotkeyManager = nullptr;
    EscapeMonitor* m_escapeMonitor = nullptr;
    // Owned by the model, so assigning a new monitor or resetting the pointer destroys the
    // previous one at that moment. Do not keep a raw pointer to it across recordings.
    std::unique_ptr<RecordingKeyMonitor> m_recordMonitor;
    // An optional because a key code of 0 is a value like any other; test has_value() rather than
    // comparing with zero. Clear it when a recording ends, so that a modifier from one recording
    // cannot complete the next.
    std::optional<qint64> m_pendingModifierKeyCode;
    // Keeps a bool for each id, so a remembered "not installed" can be told from an id that has
    // not been asked about. For example, a stored false is an answer, while a missing key calls
    // for a lookup. An application installed later stays false here until its entry is dropped.
    QHash<QString, bool> m_installedCache;
    // A null icon is a valid remembered result, so test whether the key is present and not whether
    // the icon is null. Otherwise an application without an icon would be looked up again on each
    // request.
    QHash<QString, QIcon> m_iconCache;
};
