/*
 * Holds the values the user interface shows and passes the user's changes on to the services
 * behind them. The constructor copies settings and store contents into members; later changes go
 * through publish methods that assign a member and emit its signal. Simple settings are published
 * and then written to the defaults, while list edits go to their store first and are read back
 * from it. Recording a shortcut is a small state machine: beginRecording() pauses the live
 * shortcuts and installs a key monitor, commit() checks and saves the choice, and endRecording()
 * undoes the setup.
 */
#include "UI/AppModel.h"

#include "Backend/AccountManager.h"
#include "Coordinator/DictationCoordinator.h"
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/EngineSettingsKeys.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Engine/Personalization/PersonalizationSettingsKeys.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Engine/TranscriptHistoryStore.h"
#include "Engine/UsageTracker.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/TextShortcutStore.h"
#include "Feedback/FeedbackService.h"
#include "Input/EscapeMonitor.h"
#include "Input/HotkeyManager.h"
#include "Input/HotkeySetup.h"
#include "Input/ModifierFlags.h"
#include "Permissions/PermissionsManager.h"
#include "Permissions/PermissionsSettingsKeys.h"
#include "Platform/Events/KeyTable.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Telemetry/TelemetryService.h"
#include "UI/DesktopApplications.h"
#include "UI/HUD/HUDSettingsKeys.h"
#include "UI/HUD/HUDSoundPlayer.h"
#include "UI/RecordingKeyMonitor.h"
#include "UI/Theme/AppAppearance.h"
#include "UI/UISettingsKeys.h"

#include <QApplication>
#include <QBuffer>
#include <QCollator>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {

constexpr double previewVolume = 0.7;
// The V key.
constexpr qint64 reservedPasteKeyCode = 9;
// The stored text that means rewriting is on; other text, or none, reads as off.
const QString rewriteModeValue = QStringLiteral("rewrite");
const QString pngType = QStringLiteral("image/png");
const QString tiffType = QStringLiteral("image/tiff");

QString trimmed(const QString& text)
{
    return text.trimmed();
}

// A missing or unknown stored value falls back to hold.
TalkMode storedTalkMode(const UserDefaults& defaults, const QString& key)
{
    return talkModeFromString(defaults.string(key).valueOr({})).value_or(TalkMode::hold);
}

// A session without an email, or with an empty one, gives no value, and setMode() treats that as
// signed out.
std::optional<QString> emailOf(const AccountManager& account)
{
    const auto& session = account.session();
    if (!session || !session->email || session->email->isEmpty())
        return std::nullopt;
    return session->email;
}

} // namespace

AppModel::AppModel(AppModelServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    // Members are assigned directly rather than published, because nothing can be connected to
    // this object's signals yet.
    const UserDefaults& defaults = m_services.defaults;
    // The three hotkeys begin at their built-in defaults here; saved ones are not read in this
    // constructor.
    m_talkHotkey = Hotkey::defaultFor(Hotkey::Slot::talk);
    m_captureNotesHotkey = Hotkey::defaultFor(Hotkey::Slot::captureNotes);
    m_pasteLastHotkey = Hotkey::defaultFor(Hotkey::Slot::pasteLast);
    m_talkMode = storedTalkMode(defaults, UISettingsKeys::talkMode);
    m_captureNotesMode = storedTalkMode(defaults, UISettingsKeys::captureNotesMode);
    m_cleanupEnabled = defaults.boolean(UISettingsKeys::formattingEnabled).valueOr(true);
    m_rewriteMode = defaults.string(UISettingsKeys::formattingCloudMode).valueOr({}) == rewriteModeValue;
    m_mergeEnabled = defaults.boolean(UISettingsKeys::mergeEnabled).valueOr(false);
    m_appearance = currentAppearanceSetting(defaults);
    m_hudStyle = currentHUDStyle(defaults);
    m_startAtLogin = defaults.boolean(UISettingsKeys::launchAtLoginLastKnown).valueOr(false);
    m_hudConfettiEnabled = HUDVisualSettings::isConfettiEnabled(defaults);
    m_hudSoundsEnabled = HUDSoundSettings::isEnabled(defaults);
    m_hudStartSound = HUDSoundSettings::startSound(defaults);
    m_hudRewardSound = HUDSoundSettings::rewardSound(defaults);
    m_tutorialDismissed = defaults.boolean(UISettingsKeys::tutorialDismissed).valueOr(false);

    m_customWords = m_services.store.snapshot();
    m_profiles = m_services.personalization.profiles();
    m_defaultStyle = m_services.personalization.defaultStyle();
    m_textShortcuts = m_services.shortcuts.snapshot();
    m_siteMatchingEnabled = defaults.boolean(PersonalizationSettingsKeys::siteMatching).valueOr(false);
    m_history = m_services.historyStore.entries();
    m_historyEnabled = defaults.boolean(EngineSettingsKeys::historyEnabled).valueOr(false);
    const BubbleNotesStore& notes = m_services.bubbleNotesStore;
    m_bubbleNotes = notes.notes();
    m_bubbleNotesVisible = notes.isPanelVisible();
    m_bubbleNotesCollapsed = notes.isPanelCollapsed();
    m_notesLayout = notes.noteLayout();
    m_notesPlugins = notes.plugins();
    m_goals = m_services.dailyGoalsStore.goals();
    m_goalDayStartHour = m_services.dailyGoalsStore.dayStartHour();
    m_dayRoutines = m_services.dayStore.routines();
    m_dayFocusRhythm = m_services.dayStore.focusRhythm();
    m_signedInEmail = emailOf(m_services.account);

    // Subscribing comes after the copies above, since refreshGoals() and refreshDay() compare the
    // stores with them.
    subscribeToStores();
    refreshUsage();
    refreshPermissions();
}

AppModel::~AppModel() = default;

void AppModel::subscribeToStores()
{
    // The connections end with the model, so a store outliving it calls nothing.
    BubbleNotesStore* notes = &m_services.bubbleNotesStore;
    // The note and plugin handlers read the store again when told of a change; the visible,
    // collapsed and layout signals carry their value straight to the publish methods.
    connect(notes, &BubbleNotesStore::notesChanged, this, [this, notes] { publishBubbleNotes(notes->notes()); });
    connect(notes, &BubbleNotesStore::panelVisibleChanged, this, &AppModel::publishBubbleNotesVisible);
    connect(notes, &BubbleNotesStore::panelCollapsedChanged, this, &AppModel::publishBubbleNotesCollapsed);
    connect(notes, &BubbleNotesStore::noteLayoutChanged, this, &AppModel::publishNotesLayout);
    connect(notes, &BubbleNotesStore::pluginsChanged, this, [this, notes] { publishNotesPlugins(notes->plugins()); });
    connect(&m_services.dailyGoalsStore, &DailyGoalsStore::didChange, this, &AppModel::refreshGoals);
    connect(&m_services.dayStore, &DayStore::didChange, this, &AppModel::refreshDay);
}

void AppModel::refreshGoals()
{
    // The goals store announces every save, also of logged amounts: only a changed goal list
    // or day start hour is news.
    const DailyGoalsStore& goals = m_services.dailyGoalsStore;
    if (goals.goals() != m_goals)
        publishGoals(goals.goals());
    if (goals.dayStartHour() != m_goalDayStartHour)
        publishGoalDayStartHour(goals.dayStartHour());
}

void AppModel::refreshDay()
{
    // Each part is compared with the model's copy, so a change to the routines alone does not
    // announce the focus rhythm, and a save that alters neither emits nothing.
    const DayStore& day = m_services.dayStore;
    if (day.routines() != m_dayRoutines)
        publishDayRoutines(day.routines());
    if (day.focusRhythm() != m_dayFocusRhythm)
        publishDayFocusRhythm(day.focusRhythm());
}

// Keeps plain pointers without owning them. Each may be null, as the users of these members check,
// but one that is set must stay alive for as long as the model can pause it or give it a hotkey.
void AppModel::setShortcutManagers(
    HotkeyManager* talk, HotkeyManager* captureNotes, HotkeyManager* pasteLast, EscapeMonitor* escape)
{
    m_talkHotkeyManager = talk;
    m_captureNotesHotkeyManager = captureNotes;
    m_pasteLastHotkeyManager = pasteLast;
    m_escapeMonitor = escape;
}

void AppModel::recordTranscript(const QString& text, const std::optional<TargetContext>& target, double audioSeconds)
{
    // The history entry is kept even without a target; its application id and name are then simply
    // absent.
    m_services.historyStore.add(
        text, target ? target->bundleID : std::nullopt, target ? target->appName : std::nullopt);
    publishHistory(m_services.historyStore.entries());
    // The usage tracker does the counting, so telemetry reports the same number that the totals
    // grow by. refreshUsage() has to follow record() to publish the new totals. noteWords()
    // expects the main thread, which binds this method to it as well.
    const qint64 words = m_services.usage.record(text, audioSeconds);
    refreshUsage();
    m_services.telemetry.noteWords(words);
}

void AppModel::refreshPermissions()
{
    PermissionsManager& permissions = m_services.permissions;
    // The answers are written back into the permissions manager as well as published, so both hold
    // the same state after a refresh.
    permissions.microphoneGranted = permissions.microphoneStatus() == MicrophoneAuthorization::authorized;
    permissions.accessibilityGranted = permissions.isAccessibilityTrusted();
    publishMicGranted(permissions.microphoneGranted);
    publishAccessibilityGranted(permissions.accessibilityGranted);
    const MicrophoneAuthorization status = permissions.microphoneStatus();
    // An undetermined status can still be settled by asking, so it does not send the user to the
    // settings; a status that is neither that nor authorized does.
    publishMicNeedsSettings(
        status != MicrophoneAuthorization::authorized && status != MicrophoneAuthorization::notDetermined);
    const bool prompted = m_services.defaults.boolean(PermissionsSettingsKeys::didPromptAccessibility).valueOr(false);
    // Missing access points to the settings only once the prompt has been shown; before that the
    // flag stays false.
    publishAccessibilityNeedsSettings(prompted && !permissions.isAccessibilityTrusted());
    // Runs last, so the callback finds all the permission values above already updated.
    if (onPermissionsRefreshed)
        onPermissionsRefreshed();
}

void AppModel::setShortcutRecovery(std::optional<ShortcutRecovery> recovery)
{
    // An unchanged recovery is dropped here because the publish method itself emits without
    // comparing.
    if (recovery != m_shortcutRecovery)
        publishShortcutRecovery(recovery);
}

void AppModel::refreshUsage()
{
    // Each total has its own signal, so a listener to the first one can still see the old
    // dictation count. Code that combines several totals should listen to each of them.
    const UsageTracker& usage = m_services.usage;
    publishAllTimeWords(usage.allTimeWords());
    publishDictationCount(usage.dictationCount());
    publishUsageLastSevenDays(usage.lastSevenDays());
    publishAllTimeSeconds(usage.allTimeSeconds());
    publishTimedWords(usage.timedWords());
}

void AppModel::toggle()
{
    DictationCoordinator& coordinator = m_services.coordinator;
    // The published state is looked at first and the coordinator's own state second, as the two
    // can differ. A published recording is stopped without naming a destination; one that only the
    // coordinator reports is stopped with the insert destination.
    if (m_state == DictationState::recording) {
        coordinator.stop();
        return;
    }
    switch (coordinator.state()) {
    case DictationState::recording:
        coordinator.stop(DictationDestination::insert());
        break;
    case DictationState::idle:
        coordinator.start(DictationDestination::insert());
        break;
    // In the remaining states, such as while a finished recording is being worked on, the toggle
    // is ignored.
    default:
        break;
    }
}

void AppModel::setMode(DictationMode mode)
{
    // Without a signed-in email, any mode but on-device is refused and nothing is published.
    if (mode != DictationMode::onDevice && !m_signedInEmail)
        return;
    // The application always runs on device; fast only brings its refined defaults.
    publishMode(DictationMode::onDevice);
    if (mode == DictationMode::fast)
        forceRefinedDefaults();
}

void AppModel::forceRefinedDefaults()
{
    // Each default is written only when it is off, so choosing fast again neither rewrites the
    // settings nor emits more signals. Nothing here restores the earlier values when the user goes
    // back to on-device.
    if (!m_cleanupEnabled) {
        publishCleanupEnabled(true);
        m_services.defaults.setBoolean(UISettingsKeys::formattingEnabled, true);
    }
    if (!m_rewriteMode) {
        publishRewriteMode(true);
        m_services.defaults.setString(UISettingsKeys::formattingCloudMode, rewriteModeValue);
    }
}

void AppModel::setAppearance(AppearanceSetting appearance)
{
    publishAppearance(appearance);
    m_services.defaults.setString(UISettingsKeys::appearance, toString(appearance));
    m_services.appearance.apply(appearance);
}

void AppModel::setHUDStyle(HUDStyle style)
{
    publishHudStyle(style);
    m_services.defaults.setString(HUDSettingsKeys::style, toString(style));
}

void AppModel::setHUDSoundsEnabled(bool enabled)
{
    publishHudSoundsEnabled(enabled);
    m_services.defaults.setBoolean(HUDSettingsKeys::soundEnabled, enabled);
    // The setting is read back after the write, so the sounds are preloaded only if it now reads
    // as on. Switching off loads nothing.
    if (enabled && HUDSoundSettings::isEnabled(m_services.defaults)) {
        m_services.sounds.preload(HUDSoundSettings::startSound(m_services.defaults));
        m_services.sounds.preload(HUDSoundSettings::rewardSound(m_services.defaults));
    }
}

void AppModel::setHUDStartSound(HUDSoundEffect effect)
{
    publishHudStartSound(effect);
    // The choice is stored by its label, so renaming a label would make it differ from text saved
    // earlier.
    m_services.defaults.setString(HUDSettingsKeys::startSound, label(effect));
    // The preview plays even with sounds switched off: the user is choosing one.
    m_services.sounds.play(effect, previewVolume);
}

void AppModel::setHUDRewardSound(HUDSoundEffect effect)
{
    publishHudRewardSound(effect);
    m_services.defaults.setString(HUDSettingsKeys::rewardSound, label(effect));
    m_services.sounds.play(effect, previewVolume);
}

// Pasting the last transcript has no mode of its own: it answers toggle, and setTalkMode() ignores
// that slot.
TalkMode AppModel::talkModeFor(Hotkey::Slot slot) const
{
    switch (slot) {
    case Hotkey::Slot::talk:
        return m_talkMode;
    case Hotkey::Slot::captureNotes:
        return m_captureNotesMode;
    case Hotkey::Slot::pasteLast:
        break;
    }
    return TalkMode::toggle;
}

void AppModel::setTalkMode(TalkMode mode, Hotkey::Slot slot)
{
    switch (slot) {
    case Hotkey::Slot::talk:
        publishTalkMode(mode);
        m_services.defaults.setString(UISettingsKeys::talkMode, toString(mode));
        break;
    case Hotkey::Slot::captureNotes:
        publishCaptureNotesMode(mode);
        m_services.defaults.setString(UISettingsKeys::captureNotesMode, toString(mode));
        break;
    case Hotkey::Slot::pasteLast:
        break;
    }
}

void AppModel::setMergeUnavailableReason(const std::optional<QString>& reason)
{
    m_mergeUnavailableReason = reason;
    // The reason has no signal of its own; listeners to the merge switch must read both values
    // when it fires. The switch itself is left as it was.
    Q_EMIT mergeEnabledChanged();
}

void AppModel::setDesktopNotices(const QList<PlatformNotice>& notices)
{
    // Replaces the whole list and emits even if it is the same, unlike the two methods below,
    // which emit only on a real change.
    m_desktopNotices = notices;
    Q_EMIT desktopNoticesChanged();
}

void AppModel::addDesktopNotice(const PlatformNotice& notice)
{
    // An equal notice is already shown, so reporting the same condition twice adds one entry.
    if (m_desktopNotices.contains(notice))
        return;
    m_desktopNotices.append(notice);
    Q_EMIT desktopNoticesChanged();
}

void AppModel::removeDesktopNotice(const PlatformNotice& notice)
{
    // Takes out every equal entry, including duplicates that a full replacement of the list may
    // have brought in.
    if (m_desktopNotices.removeAll(notice) > 0)
        Q_EMIT desktopNoticesChanged();
}

void AppModel::setShortcutSetupGuide(const std::optional<ShortcutSetupGuide>& guide)
{
    // Setting the same guide again is silent, which makes it fine to call this after each check of
    // the desktop.
    if (guide == m_shortcutSetupGuide)
        return;
    m_shortcutSetupGuide = guide;
    Q_EMIT shortcutSetupGuideChanged();
}

void AppModel::setMergeEnabled(bool enabled)
{
    publishMergeEnabled(enabled);
    m_services.defaults.setBoolean(UISettingsKeys::mergeEnabled, enabled);
    // Switching on loads nothing: the formatter warms the model when a dictation starts.
    if (!enabled)
        m_services.coordinator.releaseModels();
}

void AppModel::addWord(const QString& canonical, const QStringList& aliases)
{
    // Only the spelling is trimmed here; the aliases are handed on as given. A spelling of nothing
    // but spaces is ignored without a message.
    const QString spelling = trimmed(canonical);
    if (spelling.isEmpty())
        return;
    // Has to be read before the publish below refills m_customWords, or the first word could not
    // be told from later ones.
    const bool wasEmpty = m_customWords.isEmpty();
    m_services.store.add(CustomWord::make(spelling, aliases));
    publishCustomWords(m_services.store.snapshot());
    // The first custom word brings the custom-words model.
    if (wasEmpty)
        m_services.coordinator.prewarm();
}

void AppModel::addShortcut(const QString& spoken, const QString& replacement)
{
    // Both parts are trimmed and both must be left with text, so a trigger with a blank
    // replacement can't be added as a way to delete words.
    const QString trigger = trimmed(spoken);
    const QString text = trimmed(replacement);
    if (trigger.isEmpty() || text.isEmpty())
        return;
    m_services.shortcuts.add(TextShortcut::make(trigger, text));
    publishTextShortcuts(m_services.shortcuts.snapshot());
}

void AppModel::updateWord(const CustomWord& word)
{
    // The list is read back from the store instead of being edited here, so the model shows what
    // the store kept, also when the word was unknown to it.
    m_services.store.update(word);
    publishCustomWords(m_services.store.snapshot());
}

void AppModel::removeWord(const QUuid& id)
{
    m_services.store.remove(id);
    publishCustomWords(m_services.store.snapshot());
}

void AppModel::removeShortcut(const QUuid& id)
{
    // As with words, the store stays the authority: its snapshot replaces the model's list even if
    // no entry had this id.
    m_services.shortcuts.remove(id);
    publishTextShortcuts(m_services.shortcuts.snapshot());
}

void AppModel::grantMic()
{
    // A second click while the first request is still open is ignored. The flag is cleared only by
    // the posted answer below.
    if (m_micRequestInFlight)
        return;
    publishMicRequestInFlight(true);
    // The answer may come after the model is gone, hence the guarded pointer. The queue is
    // captured by itself so that the callback can post without touching the model.
    QPointer<AppModel> self(this);
    MainQueue& mainQueue = m_services.mainQueue;
    m_services.permissions.requestMicrophone([self, &mainQueue](bool) {
        mainQueue.post([self] {
            if (self)
                self->publishMicRequestInFlight(false);
            // Checked again because the signal emitted just before may have led a listener to
            // delete the model.
            if (self)
                self->refreshPermissions();
        });
    });
}

bool AppModel::tutorialPending() const
{
    // Both permissions must be there first. The first counted dictation ends the tutorial as
    // surely as dismissing it: a count of 0 keeps it pending, 1 does not.
    return m_micGranted && m_accessibilityGranted && !m_tutorialDismissed && m_dictationCount == 0;
}

FeedbackService& AppModel::feedback()
{
    // Built on first use and then kept, so callers share one service. The returned reference lives
    // no longer than the model.
    if (!m_feedback)
        m_feedback = m_services.makeFeedback();
    return *m_feedback;
}

void AppModel::copyBubbleNote(const BubbleNote& note)
{
    Pasteboard& pasteboard = m_services.pasteboard;
    // Cleared before anything is known to be copyable, so a note with neither a readable image nor
    // text leaves the clipboard empty.
    pasteboard.clearContents();
    if (const std::optional<QString> path = m_services.bubbleNotesStore.imageURL(note)) {
        QFile file(*path);
        // A file that can't be opened gives empty bytes, which, like data that doesn't decode as
        // an image, falls through to the note's text.
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QImage image;
        if (!bytes.isEmpty() && image.loadFromData(bytes)) {
            // The file's own bytes are offered without encoding them again, and a TIFF copy is
            // added beside them. If that encoding fails, the first format is still set.
            QMap<QString, QByteArray> formats {{pngType, bytes}};
            QByteArray tiff;
            QBuffer buffer(&tiff);
            if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "TIFF"))
                formats.insert(tiffType, tiff);
            pasteboard.setContents(formats);
            return;
        }
    }
    if (!note.text.isEmpty())
        pasteboard.setString(note.text, false);
}

QImage AppModel::bubbleNoteImage(const BubbleNote& note) const
{
    const std::optional<QString> path = m_services.bubbleNotesStore.imageURL(note);
    // A note without an image file and a file that can't be decoded both give a null image, so
    // callers need a single isNull() check.
    return path ? QImage(*path) : QImage();
}

void AppModel::showBubbleNoteImage(const BubbleNote& note)
{
    const std::optional<QString> path = m_services.bubbleNotesStore.imageURL(note);
    // The viewer is an optional callback, tested before the file is read so that no image is
    // decoded for nobody.
    if (!path || !m_services.showImage)
        return;
    const QImage image(*path);
    if (image.isNull())
        return;
    m_services.showImage(image, *path, QApplication::activeWindow(), note.text);
}

void AppModel::toggleRecordingShortcut(Hotkey::Slot slot)
{
    // The same slot again cancels, and a slot with no recording open begins one. A different slot
    // is ignored while one is recording, so the user has to finish or cancel first.
    if (m_recordingSlot == slot)
        endRecording();
    else if (!m_recordingSlot)
        beginRecording(slot);
}

void AppModel::beginRecording(Hotkey::Slot slot)
{
    // One monitor at a time: a second would see the same keys and replace the first while it might
    // be running.
    if (m_recordMonitor)
        return;
    publishRecordingSlot(slot);
    // Clears what an earlier attempt left behind, so an old warning isn't shown beside the new
    // recording.
    publishShortcutConflict(std::nullopt);
    publishShortcutReserved(false);
    m_pendingModifierKeyCode.reset();
    // Pressing a current shortcut while recording must not start or cancel a dictation.
    pauseShortcuts(true);
    QPointer<AppModel> self(this);
    // The monitor reports through a guarded pointer and gets false, meaning not taken, once the
    // model is gone.
    m_recordMonitor = std::make_unique<RecordingKeyMonitor>(
        [self](const RecordedKey& key) { return self ? self->handleRecordedKey(key) : false; });
}

bool AppModel::handleRecordedKey(const RecordedKey& key)
{
    // Modifier changes are followed but reported as not taken; other keys are taken, even those
    // that make no shortcut.
    if (key.kind == RecordedKey::Kind::flagsChanged) {
        handleRecordingFlags(key);
        return false;
    }
    // Tested before the modifiers, so Escape cancels with Ctrl held too and can't be recorded as
    // part of a shortcut. The saved hotkey stays as it was.
    if (key.keyCode == VirtualKey::escape) {
        endRecording();
        return true;
    }
    // The mask depends on the key and drops flag bits that don't count for it, so a key whose
    // flags are all masked out is treated like one pressed alone.
    const quint64 flags = Hotkey::cgFlags(key.modifierFlags) & Hotkey::significantMask(key.keyCode);
    // A key without modifiers would take the key away from typing everywhere.
    if (flags != 0)
        commit(Hotkey {key.keyCode, flags, Hotkey::label(key.keyCode, key.characters), false});
    return true;
}

void AppModel::handleRecordingFlags(const RecordedKey& key)
{
    const auto modifier = KeyTable::modifierKey(key.keyCode);
    // Caps Lock locks rather than holds, so it never makes a shortcut.
    if (!modifier || modifier->flag == KeyTable::capsLockFlag)
        return;
    // A modifier counts alone only if it is released while it is still the last one pressed. Ctrl
    // down, Ctrl up records Ctrl. After Ctrl down, Shift down, Ctrl up, the release doesn't match
    // the pending Shift and clears it, so letting go of Shift records nothing.
    if (!key.modifierDown && m_pendingModifierKeyCode == key.keyCode) {
        commit(Hotkey::modifierOnly(key.keyCode, modifier->flag));
    }
    if (key.modifierDown)
        m_pendingModifierKeyCode = key.keyCode;
    else
        m_pendingModifierKeyCode.reset();
}

// Checks the candidate in order: reserved first, then taken by another slot. A refusal shows its
// warning and leaves the recording open for another try; only an accepted hotkey is saved and ends
// it.
void AppModel::commit(const Hotkey& hotkey)
{
    // Without a slot there is nowhere to save the hotkey, so only the recording is torn down.
    if (!m_recordingSlot) {
        endRecording();
        return;
    }
    const Hotkey::Slot slot = *m_recordingSlot;
    // Ctrl+V is the paste every application relies on.
    const bool reserved = !hotkey.isModifierOnly && hotkey.keyCode == reservedPasteKeyCode
        && (hotkey.modifierFlagsRaw & Hotkey::significantMask(reservedPasteKeyCode)) == ModifierFlag::control;
    if (reserved) {
        publishShortcutReserved(true);
        publishShortcutConflict(std::nullopt);
        // The modifier of the refused combination is still held down; forgetting it keeps its
        // release from being recorded as a shortcut of its own.
        m_pendingModifierKeyCode.reset();
        return;
    }
    for (Hotkey::Slot other : Hotkey::others(slot)) {
        // Compared with the hotkeys the model holds now. The first collision found is the one
        // shown, and the slot's own current hotkey is not among those compared, so recording it
        // again is accepted.
        if (HotkeySetup::collides(hotkey, hotkeyFor(other))) {
            publishShortcutConflict(other);
            publishShortcutReserved(false);
            m_pendingModifierKeyCode.reset();
            return;
        }
    }
    publishShortcutConflict(std::nullopt);
    publishShortcutReserved(false);
    hotkey.save(slot, m_services.defaults);
    // The manager takes the new hotkey while it is still paused; endRecording() below sets it
    // going again. Without a manager the hotkey is still saved and published.
    if (HotkeyManager* manager = managerFor(slot))
        manager->setHotkey(hotkey);
    switch (slot) {
    case Hotkey::Slot::talk:
        publishTalkHotkey(hotkey);
        break;
    case Hotkey::Slot::captureNotes:
        publishCaptureNotesHotkey(hotkey);
        break;
    case Hotkey::Slot::pasteLast:
        publishPasteLastHotkey(hotkey);
        break;
    }
    endRecording();
}

// Ends a recording however it came about: saved, cancelled or without a slot. It also runs
// harmlessly when no monitor exists.
void AppModel::endRecording()
{
    // The monitor may be the caller: it goes once the event it is handling is done.
    if (m_recordMonitor) {
        m_recordMonitor->stop();
        // release() empties the member at once, so a new recording can begin before the old
        // monitor is actually deleted.
        m_recordMonitor.release()->deleteLater();
    }
    m_pendingModifierKeyCode.reset();
    publishShortcutConflict(std::nullopt);
    publishShortcutReserved(false);
    pauseShortcuts(false);
    // Published last, so whoever reacts to the recording's end finds the warnings cleared and the
    // shortcuts live again.
    publishRecordingSlot(std::nullopt);
}

// Pauses the three hotkeys and the Escape monitor together. The calls are not counted, so a single
// resume ends any number of pauses.
void AppModel::pauseShortcuts(bool paused)
{
    for (HotkeyManager* manager : {m_talkHotkeyManager, m_captureNotesHotkeyManager, m_pasteLastHotkeyManager}) {
        if (manager)
            manager->setPaused(paused);
    }
    if (m_escapeMonitor)
        m_escapeMonitor->setPaused(paused);
}

// May answer null when no manager has been set for the slot, which commit() checks.
HotkeyManager* AppModel::managerFor(Hotkey::Slot slot) const
{
    switch (slot) {
    case Hotkey::Slot::talk:
        return m_talkHotkeyManager;
    case Hotkey::Slot::captureNotes:
        return m_captureNotesHotkeyManager;
    case Hotkey::Slot::pasteLast:
        break;
    }
    return m_pasteLastHotkeyManager;
}

// Answers a reference to the member itself, so its content changes with the next publish for that
// slot; copy it to keep an old value.
const Hotkey& AppModel::hotkeyFor(Hotkey::Slot slot) const
{
    switch (slot) {
    case Hotkey::Slot::talk:
        return m_talkHotkey;
    case Hotkey::Slot::captureNotes:
        return m_captureNotesHotkey;
    case Hotkey::Slot::pasteLast:
        break;
    }
    return m_pasteLastHotkey;
}

void AppModel::setDefaultStyle(const FormattingStyle& style)
{
    // Published first because the next line saves m_defaultStyle, which by then holds the style
    // with the hidden options applied. In the opposite order the previous style would be stored.
    publishDefaultStyle(PersonalizationStore::withHiddenOptions(style));
    m_services.personalization.setDefaultStyle(m_defaultStyle);
}

void AppModel::addProfile(const FormattingProfile& profile)
{
    FormattingProfile stored = profile;
    // Applied on every way into the store, here and in updateProfile(), so a style coming from an
    // editor can't lose the options it doesn't show.
    stored.style = PersonalizationStore::withHiddenOptions(stored.style);
    m_services.personalization.add(stored);
    publishProfilesFromStore();
}

void AppModel::updateProfile(const FormattingProfile& profile)
{
    FormattingProfile stored = profile;
    stored.style = PersonalizationStore::withHiddenOptions(stored.style);
    m_services.personalization.update(stored);
    publishProfilesFromStore();
}

void AppModel::setProfileEnabled(const QUuid& id, bool enabled)
{
    const auto found = std::find_if(m_profiles.begin(), m_profiles.end(), [&](const auto& p) { return p.id == id; });
    // An id that is no longer in the list, for instance after the profile was removed, changes
    // nothing.
    if (found == m_profiles.end())
        return;
    // Works on a copy because updateProfile() ends by replacing m_profiles, which leaves the
    // iterator invalid. Going through it also applies the hidden options and stores the change.
    FormattingProfile changed = *found;
    changed.isEnabled = enabled;
    updateProfile(changed);
}

void AppModel::setProfileCategory(const QUuid& id, StyleCategory category)
{
    const auto found = std::find_if(m_profiles.begin(), m_profiles.end(), [&](const auto& p) { return p.id == id; });
    if (found == m_profiles.end())
        return;
    // Copied for the same reason as in setProfileEnabled(): the list the iterator points into is
    // about to be replaced.
    FormattingProfile changed = *found;
    changed.category = category;
    updateProfile(changed);
}

void AppModel::removeProfile(const QUuid& id)
{
    // Settings that belonged to the profile go with it; the model's list is then taken from the
    // store again.
    m_services.personalization.remove(id);
    publishProfilesFromStore();
}

void AppModel::storeSiteMatching(bool enabled)
{
    publishSiteMatchingEnabled(enabled);
    m_services.defaults.setBoolean(PersonalizationSettingsKeys::siteMatching, enabled);
}

void AppModel::updateStyles(StyleCategory category, const std::function<void(FormattingStyle&)>& change)
{
    // The changes are made on a copy of all profiles, so the published list stays whole until the
    // store has taken the new one.
    std::vector<FormattingProfile> working = m_profiles;
    bool changedAny = false;
    for (FormattingProfile& profile : working) {
        if (profile.category != category)
            continue;
        FormattingStyle style = profile.style;
        change(style);
        // The hidden options go back on before the comparison, so an edit that they undo
        // completely counts as no change.
        style = PersonalizationStore::withHiddenOptions(style);
        if (style != profile.style) {
            profile.style = style;
            changedAny = true;
        }
    }
    if (!changedAny)
        return;
    // One call stores the full list. With four profiles, two of them in the category and one
    // really altered, the store gets all four once and one signal follows.
    m_services.personalization.setProfiles(std::move(working));
    publishProfilesFromStore();
}

std::vector<FormattingProfile> AppModel::missingStarterProfiles()
{
    std::vector<FormattingProfile> missing;
    for (FormattingProfile& candidate :
        AppCatalog::seedProfiles([this](const QString& id) { return isInstalled(id); })) {
        // Presence is judged by the target a profile applies to, so a starter the user renamed or
        // restyled is not offered again.
        const bool present = std::any_of(m_profiles.begin(), m_profiles.end(),
            [&](const FormattingProfile& existing) { return existing.match.namesSameTarget(candidate.match); });
        if (!present)
            missing.push_back(std::move(candidate));
    }
    return missing;
}

void AppModel::addStarterPresets()
{
    const std::vector<FormattingProfile> missing = missingStarterProfiles();
    // Nothing is stored or announced when all starters are present, which makes a second call
    // harmless.
    if (missing.empty())
        return;
    // The catalog's styles already keep emoji and filler removal on.
    for (const FormattingProfile& profile : missing)
        m_services.personalization.add(profile);
    // Published once after the loop, so listeners see all the new profiles together.
    publishProfilesFromStore();
}

std::vector<AppCatalog::Entry> AppModel::catalogSuggestions()
{
    std::vector<AppCatalog::Entry> suggestions;
    for (const AppCatalog::Entry& entry : AppCatalog::entries()) {
        // An entry tied to an application is offered only if that application is installed; one
        // without an application id skips this test.
        if (entry.match.bundleID && !isInstalled(*entry.match.bundleID))
            continue;
        // Compared by target, as in missingStarterProfiles(), so a suggestion disappears once a
        // profile for it exists.
        const bool taken = std::any_of(m_profiles.begin(), m_profiles.end(),
            [&](const FormattingProfile& existing) { return existing.match.namesSameTarget(entry.match); });
        if (!taken)
            suggestions.push_back(entry);
    }
    return suggestions;
}

QList<AppModel::RunningApp> AppModel::runningAppChoices() const
{
    const std::optional<QString> own = m_services.applications.ownDesktopId();
    QList<RunningApp> choices;
    QSet<QString> taken;
    for (const DesktopApplications::Running& app : m_services.applications.runningApplications()) {
        // Leaves out applications that aren't regular, have no id, are this one or were already
        // listed, so one with three running entries appears once. If the own id is unknown, that
        // test excludes nothing.
        if (!app.isRegular || !app.desktopId || app.desktopId == own || taken.contains(*app.desktopId))
            continue;
        taken.insert(*app.desktopId);
        // Without a name the desktop id is shown, so the row is never left without a label source.
        choices.append({*app.desktopId, app.name.value_or(*app.desktopId)});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are compared by the locale's rules without regard to case. The stable sort keeps equal
    // names in the order they were reported.
    std::stable_sort(choices.begin(), choices.end(),
        [&](const RunningApp& a, const RunningApp& b) { return collator.compare(a.name, b.name) < 0; });
    return choices;
}

QList<AppModel::RunningApp> AppModel::installedAppChoices() const
{
    const std::optional<QString> own = m_services.applications.ownDesktopId();
    QList<RunningApp> choices;
    for (const auto& [id, name] : m_services.applications.installedApplications()) {
        // With no own id every application passes. Duplicates are not filtered here, unlike in
        // runningAppChoices().
        if (id != own)
            choices.append({id, name});
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(choices.begin(), choices.end(),
        [&](const RunningApp& a, const RunningApp& b) { return collator.compare(a.name, b.name) < 0; });
    return choices;
}

QIcon AppModel::appIcon(const QString& bundleID)
{
    const auto cached = m_iconCache.constFind(bundleID);
    if (cached != m_iconCache.constEnd())
        return *cached;
    const QIcon icon = m_services.applications.icon(bundleID);
    // An empty icon is remembered as well, so an application without one is not looked up at every
    // repaint.
    m_iconCache.insert(bundleID, icon);
    return icon;
}

bool AppModel::isInstalled(const QString& bundleID)
{
    const auto cached = m_installedCache.constFind(bundleID);
    if (cached != m_installedCache.constEnd())
        return *cached;
    const bool installed = m_services.applications.isInstalled(bundleID);
    // A negative answer is kept too, so an application installed later still reads as missing
    // while its entry stays cached. The catalog methods ask through here for each entry, which is
    // why the cache pays off.
    m_installedCache.insert(bundleID, installed);
    return installed;
}

void AppModel::publishProfilesFromStore()
{
    // Replaces m_profiles as a whole; iterators and references into the old list must not be used
    // afterwards.
    publishProfiles(m_services.personalization.profiles());
}

void AppModel::publishState(DictationState value)
{
    // The member is set before the signal, so a directly connected slot reads the new value. The
    // publish methods below keep this order and emit even for an equal value; callers that want
    // silence compare first.
    m_state = value;
    Q_EMIT stateChanged();
}

void AppModel::publishSpeechModelState(SpeechModelState value)
{
    m_speechModelState = value;
    Q_EMIT speechModelStateChanged();
}

void AppModel::setSpeechModelNeedsRepair(bool value)
{
    // Called with the same answer repeatedly, this emits once per real change, unlike the publish
    // methods.
    if (m_speechModelNeedsRepair == value)
        return;
    m_speechModelNeedsRepair = value;
    Q_EMIT speechModelNeedsRepairChanged();
}

void AppModel::setModelDownload(const ModelDownloads::Status& status)
{
    m_modelDownload = status;
    Q_EMIT modelDownloadChanged();
}

void AppModel::publishMicGranted(bool value)
{
    // Also feeds tutorialPending(), which has no stored value of its own.
    m_micGranted = value;
    Q_EMIT micGrantedChanged();
}

void AppModel::publishAccessibilityGranted(bool value)
{
    m_accessibilityGranted = value;
    Q_EMIT accessibilityGrantedChanged();
}

void AppModel::publishMicRequestInFlight(bool value)
{
    // Doubles as the lock in grantMic(): while it is true, further requests are turned away.
    m_micRequestInFlight = value;
    Q_EMIT micRequestInFlightChanged();
}

void AppModel::publishMicNeedsSettings(bool value)
{
    m_micNeedsSettings = value;
    Q_EMIT micNeedsSettingsChanged();
}

void AppModel::publishAccessibilityNeedsSettings(bool value)
{
    m_accessibilityNeedsSettings = value;
    Q_EMIT accessibilityNeedsSettingsChanged();
}

void AppModel::publishHotkeyReady(bool value)
{
    m_hotkeyReady = value;
    Q_EMIT hotkeyReadyChanged();
}

void AppModel::publishShortcutRecovery(const std::optional<ShortcutRecovery>& value)
{
    m_shortcutRecovery = value;
    Q_EMIT shortcutRecoveryChanged();
}

void AppModel::publishTalkHotkey(const Hotkey& value)
{
    // commit() checks the other slots against this member, so it must always match the hotkey in
    // use.
    m_talkHotkey = value;
    Q_EMIT talkHotkeyChanged();
}

void AppModel::publishCaptureNotesHotkey(const Hotkey& value)
{
    m_captureNotesHotkey = value;
    Q_EMIT captureNotesHotkeyChanged();
}

void AppModel::publishPasteLastHotkey(const Hotkey& value)
{
    m_pasteLastHotkey = value;
    Q_EMIT pasteLastHotkeyChanged();
}

void AppModel::publishTalkMode(TalkMode value)
{
    m_talkMode = value;
    Q_EMIT talkModeChanged();
}

void AppModel::publishCaptureNotesMode(TalkMode value)
{
    m_captureNotesMode = value;
    Q_EMIT captureNotesModeChanged();
}

void AppModel::publishRecordingSlot(const std::optional<Hotkey::Slot>& value)
{
    // An empty value means no recording is open, and commit() then refuses to save.
    m_recordingSlot = value;
    Q_EMIT recordingSlotChanged();
}

void AppModel::publishShortcutConflict(const std::optional<Hotkey::Slot>& value)
{
    // Names the other slot that already uses the keys; empty means no conflict.
    m_shortcutConflict = value;
    Q_EMIT shortcutConflictChanged();
}

void AppModel::publishShortcutReserved(bool value)
{
    m_shortcutReserved = value;
    Q_EMIT shortcutReservedChanged();
}

void AppModel::publishCleanupEnabled(bool value)
{
    m_cleanupEnabled = value;
    Q_EMIT cleanupEnabledChanged();
}

void AppModel::publishMode(DictationMode value)
{
    m_mode = value;
    Q_EMIT modeChanged();
}

void AppModel::publishRewriteMode(bool value)
{
    m_rewriteMode = value;
    Q_EMIT rewriteModeChanged();
}

void AppModel::publishMergeEnabled(bool value)
{
    // Shares its signal with setMergeUnavailableReason(), so an emission doesn't prove that the
    // switch moved.
    m_mergeEnabled = value;
    Q_EMIT mergeEnabledChanged();
}

void AppModel::publishAppearance(AppearanceSetting value)
{
    m_appearance = value;
    Q_EMIT appearanceChanged();
}

void AppModel::publishHudStyle(HUDStyle value)
{
    m_hudStyle = value;
    Q_EMIT hudStyleChanged();
}

void AppModel::publishStartAtLogin(bool value)
{
    // Changes the shown value only; this method writes nothing to the defaults that the
    // constructor reads at the next launch.
    m_startAtLogin = value;
    Q_EMIT startAtLoginChanged();
}

void AppModel::publishHudConfettiEnabled(bool value)
{
    m_hudConfettiEnabled = value;
    Q_EMIT hudConfettiEnabledChanged();
}

void AppModel::publishHudSoundsEnabled(bool value)
{
    m_hudSoundsEnabled = value;
    Q_EMIT hudSoundsEnabledChanged();
}

void AppModel::publishHudStartSound(HUDSoundEffect value)
{
    m_hudStartSound = value;
    Q_EMIT hudStartSoundChanged();
}

void AppModel::publishHudRewardSound(HUDSoundEffect value)
{
    m_hudRewardSound = value;
    Q_EMIT hudRewardSoundChanged();
}

void AppModel::publishCustomWords(const QList<CustomWord>& value)
{
    m_customWords = value;
    Q_EMIT customWordsChanged();
}

void AppModel::publishProfiles(const std::vector<FormattingProfile>& value)
{
    m_profiles = value;
    Q_EMIT profilesChanged();
}

void AppModel::publishDefaultStyle(const FormattingStyle& value)
{
    m_defaultStyle = value;
    Q_EMIT defaultStyleChanged();
}

void AppModel::publishTextShortcuts(const QList<TextShortcut>& value)
{
    // Takes a full list, so edits arrive as a new snapshot rather than as single insertions.
    m_textShortcuts = value;
    Q_EMIT textShortcutsChanged();
}

void AppModel::publishSiteMatchingEnabled(bool value)
{
    m_siteMatchingEnabled = value;
    Q_EMIT siteMatchingEnabledChanged();
}

void AppModel::publishHistory(const QList<TranscriptEntry>& value)
{
    m_history = value;
    Q_EMIT historyChanged();
}

void AppModel::publishHistoryEnabled(bool value)
{
    m_historyEnabled = value;
    Q_EMIT historyEnabledChanged();
}

void AppModel::publishBubbleNotes(const QList<BubbleNote>& value)
{
    // Reached from the store's own signal, so a change made anywhere in the program arrives here
    // without the caller publishing it.
    m_bubbleNotes = value;
    Q_EMIT bubbleNotesChanged();
}

void AppModel::publishBubbleNotesVisible(bool value)
{
    m_bubbleNotesVisible = value;
    Q_EMIT bubbleNotesVisibleChanged();
}

void AppModel::publishBubbleNotesCollapsed(bool value)
{
    m_bubbleNotesCollapsed = value;
    Q_EMIT bubbleNotesCollapsedChanged();
}

void AppModel::publishNotesLayout(BubbleNoteLayout value)
{
    m_notesLayout = value;
    Q_EMIT notesLayoutChanged();
}

void AppModel::publishNotesPlugins(const NotesPluginConfig& value)
{
    m_notesPlugins = value;
    Q_EMIT notesPluginsChanged();
}

void AppModel::publishGoals(const QList<DailyGoal>& value)
{
    // Becomes the list that refreshGoals() compares with next time; skipping the assignment would
    // announce the same goals at every save.
    m_goals = value;
    Q_EMIT goalsChanged();
}

void AppModel::publishGoalDayStartHour(int value)
{
    m_goalDayStartHour = value;
    Q_EMIT goalDayStartHourChanged();
}

void AppModel::publishDayRoutines(const QList<Routine>& value)
{
    m_dayRoutines = value;
    Q_EMIT dayRoutinesChanged();
}

void AppModel::publishDayFocusRhythm(DayStore::FocusRhythm value)
{
    m_dayFocusRhythm = value;
    Q_EMIT dayFocusRhythmChanged();
}

void AppModel::publishAllTimeWords(qint64 value)
{
    m_allTimeWords = value;
    Q_EMIT allTimeWordsChanged();
}

void AppModel::publishDictationCount(qint64 value)
{
    // Moving from 0 to 1 also makes tutorialPending() false.
    m_dictationCount = value;
    Q_EMIT dictationCountChanged();
}

void AppModel::publishUsageLastSevenDays(const QList<qint64>& value)
{
    m_usageLastSevenDays = value;
    Q_EMIT usageLastSevenDaysChanged();
}

void AppModel::publishAllTimeSeconds(double value)
{
    m_allTimeSeconds = value;
    Q_EMIT allTimeSecondsChanged();
}

void AppModel::publishTimedWords(qint64 value)
{
    // Kept apart from the all-time words, so speed can be worked out against the seconds without
    // words that had no time recorded.
    m_timedWords = value;
    Q_EMIT timedWordsChanged();
}

void AppModel::publishSignedInEmail(const std::optional<QString>& value)
{
    // setMode() tests only whether a value is present, so being signed out must arrive as an
    // absent value, not as an empty text.
    m_signedInEmail = value;
    Q_EMIT signedInEmailChanged();
}

void AppModel::publishTutorialDismissed(bool value)
{
    // Updates the model alone. The stored flag that the constructor reads is not written here, so
    // lasting dismissal depends on the caller saving it.
    m_tutorialDismissed = value;
    Q_EMIT tutorialDismissedChanged();
}
