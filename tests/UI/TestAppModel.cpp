/*
 * Drives an AppModel over a fixture of stores, services and controllable devices, and checks what
 * the model reads at creation, what it announces by signal and what it writes back. The fixture is
 * new for each test and data row, so stored values do not leak between them. Settings and store
 * contents that the model should start with are put in place before makeModel. Answers that come
 * back later, through the main queue or the keychain's writer, are released by hand to keep their
 * order fixed. Dictations enter either directly through recordTranscript or by a full run of the
 * coordinator.
 */
#include "Engine/EngineSettingsKeys.h"
#include "Engine/Personalization/PersonalizationSettingsKeys.h"
#include "Permissions/PermissionsSettingsKeys.h"
#include "UI/AppModelFixture.h"
#include "UI/HUD/HUDSettingsKeys.h"
#include "UI/Theme/Theme.h"
#include "UI/UISettingsKeys.h"
#include "support/Gate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// Lets the optional travel in a QVariant, which the meta-object system uses for properties and for
// signal arguments recorded by a spy.
Q_DECLARE_METATYPE(std::optional<ShortcutRecovery>)

namespace {

// Undefined is not the same as JSON null. It marks a key that was never stored, and
// settingsAtCreation skips the write when it meets it.
const QJsonValue absent = QJsonValue(QJsonValue::Undefined);

} // namespace

class TestAppModel : public QObject
{
    Q_OBJECT

private:
    // Owns the model along with everything the model works on. References from makeModel are good
    // only until the fixture or its model is reset.
    std::unique_ptr<AppModelFixture> m_f;

    // A finished dictation of `words` words, through the model.
    void dictate(AppModel& model, const QString& text)
    {
        // The length is fixed at 2.5 seconds, which recordTranscriptBooksUsageAndHistory expects
        // back as the total time.
        model.recordTranscript(
            text, TargetContext {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), {}}, 2.5);
    }

private Q_SLOTS:
    // Qt Test calls this before each data row as well as before each plain test.
    void init() { m_f = std::make_unique<AppModelFixture>(); }
    // Runs even when a comparison has failed and left the test early, so the next row starts
    // without the old model.
    void cleanup() { m_f.reset(); }

    // Each setting the model reads at creation: nothing stored, the wrong type, and values.
    void settingsAtCreation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("expected");

        // Takes text, booleans and numbers through the implicit conversions to QJsonValue. The
        // expected value must have the property's own type for the QVariant comparison to hold,
        // hence fromValue for the enumerations.
        const auto row = [](const char* name, const QString& key, const QJsonValue& stored, const char* property,
                             const QVariant& expected) {
            QTest::newRow(name) << key << stored << QByteArray(property) << expected;
        };
        row("talk mode absent", UISettingsKeys::talkMode, absent, "talkMode", QVariant::fromValue(TalkMode::hold));
        row("talk mode toggle", UISettingsKeys::talkMode, QStringLiteral("toggle"), "talkMode",
            QVariant::fromValue(TalkMode::toggle));
        // Stored names are matched by case: "Toggle" is an unknown name, and the setting falls
        // back to hold as if nothing were stored.
        row("talk mode Toggle", UISettingsKeys::talkMode, QStringLiteral("Toggle"), "talkMode",
            QVariant::fromValue(TalkMode::hold));
        row("talk mode number", UISettingsKeys::talkMode, 1, "talkMode", QVariant::fromValue(TalkMode::hold));
        row("notes mode absent", UISettingsKeys::captureNotesMode, absent, "captureNotesMode",
            QVariant::fromValue(TalkMode::hold));
        row("notes mode toggle", UISettingsKeys::captureNotesMode, QStringLiteral("toggle"), "captureNotesMode",
            QVariant::fromValue(TalkMode::toggle));
        row("cleanup absent", UISettingsKeys::formattingEnabled, absent, "cleanupEnabled", true);
        // Text is not converted to a boolean. The default of true stands, even though the text
        // says "no".
        row("cleanup text", UISettingsKeys::formattingEnabled, QStringLiteral("no"), "cleanupEnabled", true);
        row("cleanup false", UISettingsKeys::formattingEnabled, false, "cleanupEnabled", false);
        row("rewrite absent", UISettingsKeys::formattingCloudMode, absent, "rewriteMode", false);
        row("rewrite", UISettingsKeys::formattingCloudMode, QStringLiteral("rewrite"), "rewriteMode", true);
        row("rewrite capital", UISettingsKeys::formattingCloudMode, QStringLiteral("Rewrite"), "rewriteMode", false);
        row("merge absent", UISettingsKeys::mergeEnabled, absent, "mergeEnabled", false);
        // The same rule seen from a default of false: the text "true" does not switch merging on.
        row("merge text", UISettingsKeys::mergeEnabled, QStringLiteral("true"), "mergeEnabled", false);
        row("merge true", UISettingsKeys::mergeEnabled, true, "mergeEnabled", true);
        row("appearance absent", UISettingsKeys::appearance, absent, "appearance",
            QVariant::fromValue(AppearanceSetting::light));
        row("appearance Dark", UISettingsKeys::appearance, QStringLiteral("Dark"), "appearance",
            QVariant::fromValue(AppearanceSetting::light));
        // A plausible but unknown name gives the light default, not the system appearance.
        row("appearance auto", UISettingsKeys::appearance, QStringLiteral("auto"), "appearance",
            QVariant::fromValue(AppearanceSetting::light));
        row("appearance system", UISettingsKeys::appearance, QStringLiteral("system"), "appearance",
            QVariant::fromValue(AppearanceSetting::system));
        row("appearance dark", UISettingsKeys::appearance, QStringLiteral("dark"), "appearance",
            QVariant::fromValue(AppearanceSetting::dark));
        row("HUD style absent", HUDSettingsKeys::style, absent, "hudStyle", QVariant::fromValue(HUDStyle::minimal));
        row("HUD style pet", HUDSettingsKeys::style, QStringLiteral("pet"), "hudStyle",
            QVariant::fromValue(HUDStyle::pet));
        row("HUD style other", HUDSettingsKeys::style, QStringLiteral("Pet"), "hudStyle",
            QVariant::fromValue(HUDStyle::minimal));
        row("start at login absent", UISettingsKeys::launchAtLoginLastKnown, absent, "startAtLogin", false);
        row("start at login true", UISettingsKeys::launchAtLoginLastKnown, true, "startAtLogin", true);
        row("confetti absent", HUDSettingsKeys::confettiEnabled, absent, "hudConfettiEnabled", true);
        row("confetti text", HUDSettingsKeys::confettiEnabled, QStringLiteral("off"), "hudConfettiEnabled", true);
        row("confetti false", HUDSettingsKeys::confettiEnabled, false, "hudConfettiEnabled", false);
        row("sounds absent", HUDSettingsKeys::soundEnabled, absent, "hudSoundsEnabled", true);
        row("sounds false", HUDSettingsKeys::soundEnabled, false, "hudSoundsEnabled", false);
        // The two sounds have different defaults, deep for the start and lift for the reward.
        row("start sound absent", HUDSettingsKeys::startSound, absent, "hudStartSound",
            QVariant::fromValue(HUDSoundEffect::deep));
        row("start sound Glass", HUDSettingsKeys::startSound, QStringLiteral("Glass"), "hudStartSound",
            QVariant::fromValue(HUDSoundEffect::glass));
        // Sound names are stored with a capital, unlike the modes and styles above, so here the
        // lower-case form is the unknown one.
        row("start sound lower case", HUDSettingsKeys::startSound, QStringLiteral("glass"), "hudStartSound",
            QVariant::fromValue(HUDSoundEffect::deep));
        row("reward sound absent", HUDSettingsKeys::rewardSound, absent, "hudRewardSound",
            QVariant::fromValue(HUDSoundEffect::lift));
        row("reward sound Tink", HUDSettingsKeys::rewardSound, QStringLiteral("Tink"), "hudRewardSound",
            QVariant::fromValue(HUDSoundEffect::tink));
        row("site matching absent", PersonalizationSettingsKeys::siteMatching, absent, "siteMatchingEnabled", false);
        row("site matching true", PersonalizationSettingsKeys::siteMatching, true, "siteMatchingEnabled", true);
        row("history absent", EngineSettingsKeys::historyEnabled, absent, "historyEnabled", false);
        row("history true", EngineSettingsKeys::historyEnabled, true, "historyEnabled", true);
        row("tutorial absent", UISettingsKeys::tutorialDismissed, absent, "tutorialDismissed", false);
        // A text value leaves the tutorial undismissed, so a damaged setting shows it again and
        // does not hide it for good.
        row("tutorial text", UISettingsKeys::tutorialDismissed, QStringLiteral("yes"), "tutorialDismissed", false);
        row("tutorial true", UISettingsKeys::tutorialDismissed, true, "tutorialDismissed", true);
    }

    void settingsAtCreation()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, stored);
        QFETCH(QByteArray, property);
        QFETCH(QVariant, expected);
        // The value has to be stored before makeModel, as this test is about the first read and
        // not about later changes.
        if (!stored.isUndefined())
            m_f->base.defaults.setJson(key, stored);
        AppModel& model = m_f->makeModel();
        // The property is looked up by name at run time. A misspelled name gives an invalid
        // QVariant, which fails the comparison and does not pass unseen.
        QCOMPARE(model.property(property.constData()), expected);
        // Reading never writes.
        QCOMPARE(m_f->base.defaults.json(key).isAbsent(), stored.isUndefined());
    }

    void stateAtCreation()
    {
        AppModel& model = m_f->makeModel();
        QCOMPARE(model.state(), DictationState::idle);
        QCOMPARE(model.speechModelState(), SpeechModelState::notStarted);
        QVERIFY(model.mode() == DictationMode::onDevice);
        QCOMPARE(model.hotkeyReady(), false);
        QVERIFY(model.shortcutRecovery() == std::nullopt);
        QCOMPARE(model.talkHotkey(), Hotkey::defaultFor(Hotkey::Slot::talk));
        // The codes are written out because the comparison with defaultFor would still pass if the
        // default itself were changed.
        QCOMPARE(model.talkHotkey().keyCode, 61);
        QCOMPARE(model.captureNotesHotkey().keyCode, 58);
        QCOMPARE(model.pasteLastHotkey(), (Hotkey {9, 0xC0000, QStringLiteral("V"), false}));
        QCOMPARE(model.recordingSlot(), std::nullopt);
        // The list has seven entries even before any dictation, so a reader of it need not handle
        // a shorter one.
        QCOMPARE(model.usageLastSevenDays(), (QList<qint64> {0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(model.signedInEmail(), std::nullopt);
        QCOMPARE(model.defaultStyle(), m_f->base.personalization.defaultStyle());
    }

    // The mirrors are the stores' contents when the model is made.
    void mirrorsReadTheStores()
    {
        // All the stores are filled before the model exists, so the comparisons below can succeed
        // only through what it reads at creation.
        m_f->base.vocabulary.add(CustomWord::make(QStringLiteral("Mirvane")));
        m_f->base.shortcuts.add(TextShortcut::make(QStringLiteral("my mail"), QStringLiteral("me@example.org")));
        m_f->base.defaults.setBoolean(EngineSettingsKeys::historyEnabled, true);
        m_f->history.add(QStringLiteral("earlier words"));
        AppModel& model = m_f->makeModel();
        // Compared with the store's snapshot and not with a single word, because a new
        // installation already holds seeded words.
        QCOMPARE(model.customWords(), m_f->base.vocabulary.snapshot());
        QCOMPARE(model.textShortcuts(), m_f->base.shortcuts.snapshot());
        QCOMPARE(model.history(), m_f->history.entries());
        QCOMPARE(model.profiles(), m_f->base.personalization.profiles());
    }

    void signedInEmail_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("signed out") << false << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("with e-mail") << true << std::optional<QString>(QStringLiteral("ada@example.org"))
                                     << std::optional<QString>(QStringLiteral("ada@example.org"));
        // An account without an e-mail gives the same empty optional as being signed out, so this
        // value alone cannot tell whether someone is signed in.
        QTest::newRow("without e-mail") << true << std::optional<QString>() << std::optional<QString>();
    }

    void signedInEmail()
    {
        QFETCH(bool, signedIn);
        QFETCH(std::optional<QString>, email);
        QFETCH(std::optional<QString>, expected);
        // The sign-in comes before makeModel, since the address is expected from the start and no
        // refresh is asked for.
        if (signedIn)
            m_f->signIn(email);
        QCOMPARE(m_f->makeModel().signedInEmail(), expected);
    }

    void recordTranscriptBooksUsageAndHistory_data()
    {
        QTest::addColumn<bool>("historyOn");
        QTest::newRow("history on") << true;
        QTest::newRow("history off") << false;
    }

    void recordTranscriptBooksUsageAndHistory()
    {
        QFETCH(bool, historyOn);
        // The heartbeat counts words only while telemetry is on; its delivery fails quietly here.
        qputenv("MIRVANE_TELEMETRY", "on");
        // A failing QCOMPARE returns at once, so a scope guard switches the variable off. The
        // environment belongs to the whole process and would otherwise leave telemetry on for
        // later tests.
        const auto restore = qScopeGuard([] { qputenv("MIRVANE_TELEMETRY", "off"); });
        m_f->base.defaults.setBoolean(EngineSettingsKeys::historyEnabled, historyOn);
        AppModel& model = m_f->makeModel();
        QSignalSpy historySpy(&model, &AppModel::historyChanged);
        QSignalSpy usageSpy(&model, &AppModel::usageLastSevenDaysChanged);

        dictate(model, QStringLiteral("three little words"));

        // The history is re-published even when nothing was added.
        QCOMPARE(historySpy.count(), 1);
        // With history off the signal still comes, but the list stays empty. Listeners cannot take
        // the signal as proof of a new entry.
        QCOMPARE(model.history().size(), historyOn ? 1 : 0);
        if (historyOn) {
            QCOMPARE(model.history().first().text, QStringLiteral("three little words"));
            QCOMPARE(model.history().first().appBundleID, QStringLiteral("org.gnome.TextEditor"));
        }
        QCOMPARE(usageSpy.count(), 1);
        QCOMPARE(model.allTimeWords(), 3);
        QCOMPARE(model.dictationCount(), 1);
        QCOMPARE(model.timedWords(), 3);
        QCOMPARE(model.allTimeSeconds(), 2.5);
        // The days run from oldest to newest, so the three words of today stand in the last place.
        QCOMPARE(model.usageLastSevenDays(), (QList<qint64> {0, 0, 0, 0, 0, 0, 3}));
        // The usage figures and the heartbeat count the words in both rows: switching history off
        // stops the keeping of text, not the counting.
        QCOMPARE(m_f->telemetry->pendingWords(), 3);
    }

    // The program's finish hook records a dictation before its paste: a quit right after the paste
    // keeps its history entry and its usage. The keychain here does not answer until the paste is
    // done, so the paste waits for none of its writes.
    void aQuitRightAfterADictationKeepsItsHistoryAndUsage()
    {
        qputenv("MIRVANE_TELEMETRY", "on");
        const auto restore = qScopeGuard([] { qputenv("MIRVANE_TELEMETRY", "off"); });
        m_f->base.defaults.setBoolean(EngineSettingsKeys::historyEnabled, true);
        AppModel& model = m_f->makeModel();
        CoordinatorFixture& dictation = m_f->base;
        dictation.transcriber.result.text = QStringLiteral("hello there.");
        // The hook records first and notes its event afterwards. The place of "finished" in the
        // event list therefore proves that recording was over before the insertion began.
        dictation.coordinator.onFinished
            = [&model, &dictation](const QString& text, const std::optional<TargetContext>& target, double seconds) {
                  model.recordTranscript(text, target, seconds);
                  dictation.note(QStringLiteral("finished: ") + text);
              };
        // Declared before the guard below, so it is destroyed after it: locals go in reverse
        // order, and the guard still needs the gate.
        Gate keychainAnswers;
        // Holds a keychain write at the gate until it is opened. If the dictation waited for such
        // a write, it could not reach its paste.
        m_f->keychain.beforeWrite = [&keychainAnswers] { keychainAnswers.pass(); };
        // Covers an early return from a failed check. Opening the gate frees a held writer, and
        // waiting for the writes keeps it from using the gate after this scope has ended.
        const auto answer = qScopeGuard([this, &keychainAnswers] {
            keychainAnswers.open();
            m_f->keychainWrites.waitForWrites();
        });

        // Counted after the model is made, so that writes from the setup are not taken for writes
        // of the dictation.
        const int writesBefore = m_f->keychain.writes();
        // Throws away the events gathered so far, leaving only this dictation's in the list
        // compared below.
        dictation.takeEvents();
        QVERIFY(dictation.dictate());
        // The whole order matters: "finished" has to come before "inserting", or a quit right
        // after the paste could lose the record.
        QCOMPARE(dictation.takeEvents(),
            (QStringList {QStringLiteral("recording"), QStringLiteral("transcribing"), QStringLiteral("formatting"),
                QStringLiteral("finished: hello there."), QStringLiteral("inserting"),
                QStringLiteral("insert: hello there."), QStringLiteral("idle")}));
        // The paste is done and the count has not moved, so the keychain writes were still
        // outstanding when the text went in.
        QCOMPARE(m_f->keychain.writes(), writesBefore);

        // The quit, as the keychain answers.
        keychainAnswers.open();
        m_f->history.saveIfBehind();
        // The deadline is unlimited, so a slow machine cannot fail this step. It relies on the
        // gate being open already, as a held write would make it wait without end.
        QCOMPARE(m_f->keychainWrites.finish(QDeadlineTimer(QDeadlineTimer::Forever)), 0);

        // What the next start reads.
        TranscriptHistoryStore history(m_f->base.defaults, m_f->base.clock, m_f->dir.path());
        // Read by a new store over the same settings, clock and folder, so the entry must come
        // from what was saved and not from the first store's memory.
        QCOMPARE(history.entries().size(), 1);
        QCOMPARE(history.entries().first().text, QStringLiteral("hello there."));
        // A second queue and tracker over the same keychain play the next start in the same way.
        // "hello there." counts as one dictation of two words.
        KeychainWriteQueue writes(m_f->keychain);
        UsageTracker usage(writes, m_f->base.clock, QTimeZone::utc());
        QCOMPARE(usage.dictationCount(), 1);
        QCOMPARE(usage.allTimeWords(), 2);
        // The heartbeat's state is read raw from the keychain, which shows the count was persisted
        // and not merely held by the telemetry object.
        const QJsonObject heartbeat = QJsonDocument::fromJson(
            m_f->keychain.value(QStringLiteral("app.mirvane.telemetry"), QStringLiteral("sync-state")))
                                          .object();
        QCOMPARE(heartbeat.value(QStringLiteral("pendingWords")).toInteger(), 2);
    }

    void refreshPermissions_data()
    {
        QTest::addColumn<MicrophoneAuthorization>("microphone");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<bool>("micGranted");
        QTest::addColumn<bool>("micNeedsSettings");
        QTest::addColumn<bool>("accessibilityNeedsSettings");
        using A = MicrophoneAuthorization;
        // A microphone not yet asked for is neither granted nor a case for the settings, since the
        // system can still ask.
        QTest::newRow("nothing asked yet") << A::notDetermined << false << false << false << false << false;
        QTest::newRow("all granted") << A::authorized << true << true << true << false << false;
        QTest::newRow("microphone denied") << A::denied << true << false << false << true << false;
        // Restricted is treated like denied: asking again would not help, so both point to the
        // settings.
        QTest::newRow("microphone restricted") << A::restricted << true << false << false << true << false;
        QTest::newRow("accessibility prompted, not trusted") << A::authorized << false << true << true << false << true;
        // Trust is missing here as in the row above, but the settings are needed only once the
        // prompt has been shown. The stored didPromptAccessibility flag makes the difference.
        QTest::newRow("accessibility never prompted") << A::authorized << false << false << true << false << false;
    }

    void refreshPermissions()
    {
        QFETCH(MicrophoneAuthorization, microphone);
        QFETCH(bool, trusted);
        QFETCH(bool, prompted);
        QFETCH(bool, micGranted);
        QFETCH(bool, micNeedsSettings);
        QFETCH(bool, accessibilityNeedsSettings);
        // The model is made before the permissions are set, so the values below must come from the
        // refresh and not from creation.
        AppModel& model = m_f->makeModel();
        m_f->microphone.authorization = microphone;
        m_f->accessibility.trusted = trusted;
        m_f->base.defaults.setBoolean(PermissionsSettingsKeys::didPromptAccessibility, prompted);
        int refreshed = 0;
        model.onPermissionsRefreshed = [&] { ++refreshed; };

        model.refreshPermissions();

        QCOMPARE(model.micGranted(), micGranted);
        QCOMPARE(model.accessibilityGranted(), trusted);
        QCOMPARE(model.micNeedsSettings(), micNeedsSettings);
        QCOMPARE(model.accessibilityNeedsSettings(), accessibilityNeedsSettings);
        // The refresh also updates the shared permissions object, and the two must agree.
        QCOMPARE(m_f->permissions.microphoneGranted, micGranted);
        QCOMPARE(m_f->permissions.accessibilityGranted, trusted);
        // The callback runs once per refresh, however many of the values changed.
        QCOMPARE(refreshed, 1);
    }

    // Two quick requests make one; the answer comes back through the main queue.
    void grantMicAsksOnce()
    {
        AppModel& model = m_f->makeModel();
        model.grantMic();
        model.grantMic();
        QVERIFY(model.micRequestInFlight());
        // The second call finds a request in flight and adds nothing. The list holds one waiting
        // answer, not two.
        QCOMPARE(m_f->microphone.pending.size(), std::size_t(1));

        m_f->microphone.answer(true);
        // The answer alone changes nothing yet. It waits in the main queue, and the request counts
        // as in flight until runPending delivers it.
        QVERIFY(model.micRequestInFlight());
        m_f->base.main.runPending();
        QVERIFY(!model.micRequestInFlight());
        QVERIFY(model.micGranted());
    }

    // The answer may come after the model is gone.
    void grantMicAnswerAfterTheModelIsGone()
    {
        m_f->makeModel().grantMic();
        // Destroys the model while the request is unanswered. No value is compared afterwards: the
        // test holds if the late answer and its queued delivery run without touching the destroyed
        // model.
        m_f->model.reset();
        m_f->microphone.answer(true);
        m_f->base.main.runPending();
    }

    void shortcutRecoveryAnnouncesOnlyChanges()
    {
        AppModel& model = m_f->makeModel();
        QSignalSpy spy(&model, &AppModel::shortcutRecoveryChanged);
        // Nothing is set at the start, so setting nothing is no change and stays silent.
        model.setShortcutRecovery(std::nullopt);
        QCOMPARE(spy.count(), 0);
        model.setShortcutRecovery(ShortcutRecovery::secureInput);
        model.setShortcutRecovery(ShortcutRecovery::secureInput);
        // Two calls with the same value give one signal.
        QCOMPARE(spy.count(), 1);
        model.setShortcutRecovery(ShortcutRecovery::relaunchRequired);
        model.setShortcutRecovery(std::nullopt);
        // The change to relaunchRequired and the return to nothing add one signal each: 1 + 1 + 1
        // = 3.
        QCOMPARE(spy.count(), 3);
        QVERIFY(model.shortcutRecovery() == std::nullopt);
    }

    // Assignments announce themselves even with an equal value.
    void assignmentsAnnounceEveryTime()
    {
        AppModel& model = m_f->makeModel();
        QSignalSpy spy(&model, &AppModel::historyEnabledChanged);
        model.setHistoryEnabled(false);
        model.setHistoryEnabled(false);
        // History is off by default, so neither call changes anything, yet both are announced.
        // This is the opposite of setShortcutRecovery, and listeners must bear repeated values.
        QCOMPARE(spy.count(), 2);
    }

    void toggleStartsAndStops()
    {
        AppModel& model = m_f->makeModel();
        model.toggle();
        QCOMPARE(m_f->base.coordinator.state(), DictationState::recording);
        QCOMPARE(m_f->base.coordinator.destination(), DictationDestination::insert());

        // The published state is set by hand to match the coordinator, so the second toggle meets
        // a model that already knows it is recording.
        model.setState(DictationState::recording);
        model.toggle();
        // A stopped dictation still has to be transcribed and formatted. Running to idle shows
        // that the toggle stopped it, and leaves no work behind for the teardown.
        QVERIFY(m_f->base.runUntilIdle());
    }

    // The published state may lag behind the coordinator's: then the coordinator decides.
    void toggleFollowsTheCoordinatorWhenThePublishedStateLags()
    {
        AppModel& model = m_f->makeModel();
        // Started on the coordinator directly, so the model still publishes idle when toggle is
        // called.
        m_f->base.coordinator.start(DictationDestination::bubble());
        model.toggle();
        // A bubble dictation is not stopped for the insert owner.
        QCOMPARE(m_f->base.coordinator.state(), DictationState::recording);
        // The bubble dictation is cancelled to clear the way: from idle, the next toggle may start
        // one of its own.
        m_f->base.coordinator.cancel();
        QCOMPARE(m_f->base.coordinator.state(), DictationState::idle);
        model.toggle();
        QCOMPARE(m_f->base.coordinator.state(), DictationState::recording);
        // The published state was never updated between these two calls. If toggle went by it
        // alone, the second call would try to start again and the recording would not end.
        model.toggle();
        QVERIFY(m_f->base.runUntilIdle());
    }

    void setMode_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("cleanupBefore");
        QTest::addColumn<bool>("refined");
        // Signed out, asking for fast changes nothing: cleanup stays off and no rewrite mode is
        // stored.
        QTest::newRow("fast, signed out") << false << false << false;
        QTest::newRow("fast, signed in") << true << false << true;
        QTest::newRow("fast, signed in, cleanup already on") << true << true << true;
    }

    void setMode()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, cleanupBefore);
        QFETCH(bool, refined);
        if (signedIn)
            m_f->signIn(QStringLiteral("ada@example.org"));
        // Stored even when false, because a missing value would be read as cleanup on.
        m_f->base.defaults.setBoolean(UISettingsKeys::formattingEnabled, cleanupBefore);
        AppModel& model = m_f->makeModel();
        QSignalSpy cleanupSpy(&model, &AppModel::cleanupEnabledChanged);

        model.setMode(DictationMode::fast);

        // Fast is never published as a mode in these rows. When signed in, the request turns into
        // cleanup plus rewriting on top of the on-device mode.
        QVERIFY(model.mode() == DictationMode::onDevice);
        QCOMPARE(model.cleanupEnabled(), refined || cleanupBefore);
        QCOMPARE(model.rewriteMode(), refined);
        // Nothing is written for a value that was already on.
        QCOMPARE(cleanupSpy.count(), refined && !cleanupBefore ? 1 : 0);
        QCOMPARE(m_f->base.defaults.boolean(UISettingsKeys::formattingEnabled).value, refined || cleanupBefore);
        // Signed out, the key must be absent and not merely empty, so the optional is compared and
        // not its value.
        QCOMPARE(m_f->base.defaults.string(UISettingsKeys::formattingCloudMode).optional(),
            refined ? std::optional<QString>(QStringLiteral("rewrite")) : std::nullopt);
    }

    // Each setter publishes and stores the raw form.
    void settingSetters()
    {
        AppModel& model = m_f->makeModel();
        const UserDefaults& defaults = m_f->base.defaults;
        QSignalSpy appearanceSpy(&model, &AppModel::appearanceChanged);
        model.setAppearance(AppearanceSetting::dark);
        QCOMPARE(appearanceSpy.count(), 1);
        QCOMPARE(defaults.string(UISettingsKeys::appearance).value, QStringLiteral("dark"));
        // The setter does more than store the text: it applies the appearance to the theme at
        // once.
        QCOMPARE(Theme::applicationAppearance(), ThemeAppearance::dark);
        // The theme's appearance is shared by the application, so going back to light also keeps
        // dark from reaching later tests.
        model.setAppearance(AppearanceSetting::light);
        QCOMPARE(Theme::applicationAppearance(), ThemeAppearance::light);

        model.setHUDStyle(HUDStyle::pet);
        QVERIFY(model.hudStyle() == HUDStyle::pet);
        QCOMPARE(defaults.string(HUDSettingsKeys::style).value, QStringLiteral("pet"));

        // One setter serves both modes, and the slot picks the key. Both are stored and read back
        // so that a mix-up of the slots would show.
        model.setTalkMode(TalkMode::toggle, Hotkey::Slot::talk);
        model.setTalkMode(TalkMode::toggle, Hotkey::Slot::captureNotes);
        QCOMPARE(defaults.string(UISettingsKeys::talkMode).value, QStringLiteral("toggle"));
        QCOMPARE(defaults.string(UISettingsKeys::captureNotesMode).value, QStringLiteral("toggle"));
        QVERIFY(model.talkModeFor(Hotkey::Slot::talk) == TalkMode::toggle);
        QVERIFY(model.talkModeFor(Hotkey::Slot::captureNotes) == TalkMode::toggle);
    }

    void pasteLastHasNoTalkMode()
    {
        AppModel& model = m_f->makeModel();
        QSignalSpy talkSpy(&model, &AppModel::talkModeChanged);
        QSignalSpy notesSpy(&model, &AppModel::captureNotesModeChanged);
        // Hold is passed on purpose. The slot answers toggle whatever is set, so passing toggle
        // could not tell an ignored call from a stored one.
        model.setTalkMode(TalkMode::hold, Hotkey::Slot::pasteLast);
        QCOMPARE(talkSpy.count() + notesSpy.count(), 0);
        QVERIFY(model.talkModeFor(Hotkey::Slot::pasteLast) == TalkMode::toggle);
        // The call must not fall through to the talk key either.
        QVERIFY(m_f->base.defaults.json(UISettingsKeys::talkMode).isAbsent());
    }

    void soundSettings()
    {
        // Sounds start switched off and the reward sound is not the default, so the loads below
        // show that the stored choice is used.
        m_f->base.defaults.setBoolean(HUDSettingsKeys::soundEnabled, false);
        m_f->base.defaults.setString(HUDSettingsKeys::rewardSound, QStringLiteral("Pop"));
        AppModel& model = m_f->makeModel();

        // The preview plays even with sounds off.
        model.setHUDStartSound(HUDSoundEffect::deep);
        // Deep is already the default, yet choosing it is stored and played like any other choice.
        QCOMPARE(m_f->base.defaults.string(HUDSettingsKeys::startSound).value, QStringLiteral("Deep"));
        QCOMPARE(m_f->sounds.calls, QStringList {QStringLiteral("play Deep 0.7")});

        // The call list only grows, so it is emptied before each step that is compared on its own.
        m_f->sounds.calls.clear();
        model.setHUDSoundsEnabled(true);
        // Switching sounds on loads both chosen effects, the start sound first, and plays neither.
        QCOMPARE(m_f->sounds.calls, (QStringList {QStringLiteral("load Deep"), QStringLiteral("load Pop")}));
        QCOMPARE(m_f->base.defaults.boolean(HUDSettingsKeys::soundEnabled).value, true);

        m_f->sounds.calls.clear();
        model.setHUDSoundsEnabled(false);
        // Switching off asks nothing of the player.
        QVERIFY(m_f->sounds.calls.isEmpty());

        model.setHUDRewardSound(HUDSoundEffect::submarine);
        QCOMPARE(model.hudRewardSound(), HUDSoundEffect::submarine);
        QCOMPARE(m_f->base.defaults.string(HUDSettingsKeys::rewardSound).value, QStringLiteral("Submarine"));
        // Sounds are off again here, so the reward sound follows the same preview rule as the
        // start sound.
        QCOMPARE(m_f->sounds.calls, QStringList {QStringLiteral("play Submarine 0.7")});
    }

    void mergeSwitch()
    {
        AppModel& model = m_f->makeModel();
        model.setMergeEnabled(true);
        QCOMPARE(m_f->base.defaults.boolean(UISettingsKeys::mergeEnabled).value, true);
        // Switching merging on releases nothing. The formatter's release belongs to switching off,
        // and is expected exactly once there.
        QVERIFY(!m_f->base.formatter.hooks().contains(QStringLiteral("release")));
        model.setMergeEnabled(false);
        QCOMPARE(m_f->base.defaults.boolean(UISettingsKeys::mergeEnabled).value, false);
        QCOMPARE(m_f->base.formatter.hooks().count(QStringLiteral("release")), 1);
    }

    void addWord()
    {
        // A new installation's seeded words are not the user's.
        for (const CustomWord& word : m_f->base.vocabulary.snapshot())
            m_f->base.vocabulary.remove(word.id);
        // Made after the seeded words are removed, so its own list starts empty and the next word
        // counts as the first.
        AppModel& model = m_f->makeModel();
        // Creation may already have prewarmed the transcriber, so only the difference from this
        // count is checked.
        const int prewarms = m_f->base.transcriber.prewarmCount();
        // Text of nothing but spaces and line breaks is dropped before it reaches the store. It
        // must not count as the first word.
        model.addWord(QStringLiteral("  \n "), {});
        QVERIFY(model.customWords().isEmpty());

        model.addWord(QStringLiteral("  Mirvane \n"), {QStringLiteral("mir vane")});
        QCOMPARE(model.customWords().size(), 1);
        // The outer blanks are cut off: "  Mirvane \n" is kept as "Mirvane".
        QCOMPARE(model.customWords().first().canonical, QStringLiteral("Mirvane"));
        QCOMPARE(model.customWords().first().aliases, QStringList {QStringLiteral("mir vane")});
        QCOMPARE(m_f->base.transcriber.prewarmCount(), prewarms + 1);

        // Only the first word brings the custom-words model.
        model.addWord(QStringLiteral("Qt"), {});
        // The mirror follows the store after a second word too, without a new model being made.
        QCOMPARE(model.customWords(), m_f->base.vocabulary.snapshot());
        QCOMPARE(m_f->base.transcriber.prewarmCount(), prewarms + 1);
    }

    void addShortcut_data()
    {
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("added");
        QTest::newRow("both texts") << QStringLiteral(" my mail ") << QStringLiteral(" me@example.org\n") << true;
        // Both texts must have something left after trimming. One blank side is enough to refuse
        // the shortcut, whichever side it is.
        QTest::newRow("blank replacement") << QStringLiteral("my mail") << QStringLiteral("   ") << false;
        QTest::newRow("blank trigger") << QStringLiteral("\n") << QStringLiteral("me@example.org") << false;
    }

    void addShortcut()
    {
        QFETCH(QString, spoken);
        QFETCH(QString, replacement);
        QFETCH(bool, added);
        AppModel& model = m_f->makeModel();
        model.addShortcut(spoken, replacement);
        QCOMPARE(model.textShortcuts().size(), added ? 1 : 0);
        // Checked for refused shortcuts as well: the store and its mirror must agree that nothing
        // was added.
        QCOMPARE(model.textShortcuts(), m_f->base.shortcuts.snapshot());
        if (added) {
            // Trimming touches only the ends, so " my mail " becomes "my mail" and keeps its inner
            // space.
            QCOMPARE(model.textShortcuts().first().spoken, spoken.trimmed());
            QCOMPARE(model.textShortcuts().first().replacement, replacement.trimmed());
        }
    }

    void tutorialPending()
    {
        // Both permissions are given before the model is made, which leaves dismissal and the
        // first dictation as the things this test varies.
        m_f->microphone.authorization = MicrophoneAuthorization::authorized;
        m_f->accessibility.trusted = true;
        AppModel& model = m_f->makeModel();
        QVERIFY(model.tutorialPending());
        model.setTutorialDismissed(true);
        QVERIFY(!model.tutorialPending());
        // The dismissal is taken back so that the last check can succeed only through the
        // dictation.
        model.setTutorialDismissed(false);
        dictate(model, QStringLiteral("first words"));
        QVERIFY(!model.tutorialPending());
    }

    void feedbackIsMadeOnce()
    {
        AppModel& model = m_f->makeModel();
        // Creating the model does not create the feedback service; the first call to feedback
        // does.
        QCOMPARE(m_f->feedbackMade, 0);
        FeedbackService* first = &model.feedback();
        // The addresses are compared, since an equal but newly made service would also be wrong.
        QCOMPARE(&model.feedback(), first);
        QCOMPARE(m_f->feedbackMade, 1);
    }
};

// Runs with a QCoreApplication, so the model is tested without a display.
QTEST_GUILESS_MAIN(TestAppModel)
#include "TestAppModel.moc"
