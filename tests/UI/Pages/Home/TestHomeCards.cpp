/*
 * Checks the cards of the Home page piece by piece: notices, permission checklist, shortcut card,
 * statistics and the AI formatting switch. Tests with live widgets build a HomePageFixture, change
 * its model or the objects under fixture.app, and read the outcome back from the widgets, which
 * shows that a card follows the model after it was built. Rules that need no widget are tested
 * through static functions of HomeShortcutCard and HomeStatsGrid. A test with a _data partner is
 * run by QTest once per row of that table. Fixtures are locals, so none outlives its test.
 */
#include "HomePageFixture.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomeAIFormattingCard.h"
#include "UI/Pages/Home/HomeDesktopNotices.h"
#include "UI/Pages/Home/HomeNoticeCard.h"
#include "UI/Pages/Home/HomePermissionChecklist.h"
#include "UI/Pages/Home/HomeRecoveryNotice.h"
#include "UI/Pages/Home/HomeShortcutCard.h"
#include "UI/Pages/Home/HomeStatsGrid.h"
#include "UI/Pages/Home/ShortcutKeycap.h"
#include "UI/Theme/Theme.h"

#include <QLabel>
#include <QTest>

// Lets QTest carry an optional in a data column; timeSavedIsNeverNegative needs it to tell "no
// value" from a saving of 0.
Q_DECLARE_METATYPE(std::optional<double>)

class TestHomeCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // MARK: recovery notice

    void theNoticeFollowsTheRecovery()
    {
        // Walks one notice through the recovery states in turn, so each step also shows that the
        // card drops what the state before had put there.
        HomePageFixture fixture;
        fixture.grant(true, true);
        int relaunches = 0;
        fixture.model().onRelaunchRequested = [&] { ++relaunches; };
        QWidget column;
        // The column is the parent and deletes the notice. It is declared after the fixture and
        // therefore destroyed first, while the model still exists.
        auto& notice = *new HomeRecoveryNotice(fixture.services(), &column);
        // A child counts as visible only when its ancestors are shown. Without this call the check
        // that the notice is hidden would pass whatever the notice does.
        column.show();
        QVERIFY(!notice.isVisible());

        fixture.model().setShortcutRecovery(ShortcutRecovery::secureInput);
        QVERIFY(notice.isVisible());
        QCOMPARE(notice.card()->titleLabel()->text(), QStringLiteral("Your shortcut is waiting on another app"));
        // Waiting for another app leaves the user nothing to press, so this state has no button.
        QCOMPARE(notice.card()->action(), nullptr);

        fixture.model().setShortcutRecovery(ShortcutRecovery::relaunchRequired);
        // The action is fetched again after each change of state, as the states differ in whether
        // they have a button and which one. The cast gives null for a missing action as well as
        // for another widget class, and the check below stops the test before the pointer is used.
        auto* restart = qobject_cast<MirvaneButton*>(notice.card()->action());
        QVERIFY(restart);
        QCOMPARE(restart->text(), QStringLiteral("Restart Mirvane"));
        // The spoken name adds the purpose that sighted users take from the card around the
        // button. "Open Settings" further down needs no such addition, so there name and text are
        // equal.
        QCOMPARE(restart->accessibleName(), QStringLiteral("Restart Mirvane to turn on the shortcut"));
        QTest::mouseClick(restart, Qt::LeftButton);
        QCOMPARE(relaunches, 1);

        fixture.model().setShortcutRecovery(ShortcutRecovery::relaunchDidNotHelp);
        QCOMPARE(notice.card()->icon()->symbol(), QStringLiteral("exclamationmark.triangle"));
        auto* settings = qobject_cast<MirvaneButton*>(notice.card()->action());
        QCOMPARE(settings->text(), QStringLiteral("Open Settings"));
        QCOMPARE(settings->accessibleName(), settings->text());
        QTest::mouseClick(settings, Qt::LeftButton);
        // Comparing the whole list also proves that the pane was opened once and that the restart
        // button had not opened it.
        QCOMPARE(fixture.app.desktopSettings.opened, QStringList {QStringLiteral("Privacy_Accessibility")});

        fixture.model().setShortcutRecovery(std::nullopt);
        QVERIFY(!notice.isVisible());
    }

    // MARK: desktop notices

    // What stops working after start-up gets its card below those of start-up, once, until it is
    // withdrawn.
    void aLaterDesktopNoticeGetsItsCard()
    {
        // Covers both ways in: the list set as a whole at start-up, and single notices added or
        // removed afterwards.
        HomePageFixture fixture;
        QWidget column;
        fixture.model().setDesktopNotices({});
        auto& notices = *new HomeDesktopNotices(fixture.model(), &column);
        column.show();
        QVERIFY(!notices.isVisible());
        // Reads the titles from the live child widgets, not from the model, so a card left behind
        // or built twice shows up in the comparison. The order of the list matters too.
        const auto titles = [&] {
            QStringList all;
            for (const HomeNoticeCard* card : notices.findChildren<HomeNoticeCard*>())
                all.append(card->titleLabel()->text());
            return all;
        };

        const PlatformNotice first {
            QStringLiteral("Mirvane cannot use the Wayland clipboard."), QStringLiteral("Fix.")};
        const PlatformNotice later {
            QStringLiteral("The desktop ended Mirvane's remote-desktop session."), QStringLiteral("Restart Mirvane.")};
        fixture.model().setDesktopNotices({first});
        QVERIFY(notices.isVisible());
        // Added twice on purpose: the second call must leave one card, so the list below has two
        // titles and not three.
        fixture.model().addDesktopNotice(later);
        fixture.model().addDesktopNotice(later);
        QCOMPARE(titles(), (QStringList {first.problem, later.problem}));

        // A question of the desktop, answered, takes its card away.
        fixture.model().removeDesktopNotice(later);
        // The test runs no event loop after the removal. The card must already have left the child
        // tree here; one that merely waits for a deferred deletion under the same parent would
        // still be found.
        QCOMPARE(titles(), (QStringList {first.problem}));
    }

    void restartWithoutARelaunchActionDoesNothing()
    {
        // This test installs no onRelaunchRequested, unlike theNoticeFollowsTheRecovery. A click
        // must then leave the notice standing instead of failing on the absent handler.
        HomePageFixture fixture;
        // Set before the notice exists, so the constructor has to read the current state and
        // cannot rely on a later change to build the button.
        fixture.model().setShortcutRecovery(ShortcutRecovery::relaunchRequired);
        QWidget column;
        auto& notice = *new HomeRecoveryNotice(fixture.services(), &column);
        column.show();
        QTest::mouseClick(notice.card()->action(), Qt::LeftButton);
        QVERIFY(notice.isVisible());
    }

    // MARK: permission checklist

    void theRowsFollowThePermissionStates_data()
    {
        // The count covers both permissions. Accessibility stays ungranted in these rows, so the
        // microphone alone moves the text from "2 permissions left" to "1 permission left", with
        // the singular form. A pending request does not lower the count.
        QTest::addColumn<MicrophoneAuthorization>("microphone");
        QTest::addColumn<bool>("requesting");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("buttonShown");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::newRow("ask") << MicrophoneAuthorization::notDetermined << false
                             << QStringLiteral("2 permissions left · granted once") << true << QStringLiteral("Allow")
                             << true;
        QTest::newRow("requesting") << MicrophoneAuthorization::notDetermined << true
                                    << QStringLiteral("2 permissions left · granted once") << true
                                    << QStringLiteral("Waiting…") << false;
        QTest::newRow("denied: settings")
            << MicrophoneAuthorization::denied << false << QStringLiteral("2 permissions left · granted once") << true
            << QStringLiteral("Open Settings") << true;
        // With no button shown, the last two values are not compared; they merely fill their
        // columns.
        QTest::newRow("granted") << MicrophoneAuthorization::authorized << false
                                 << QStringLiteral("1 permission left · granted once") << false << QString() << true;
    }

    void theRowsFollowThePermissionStates()
    {
        QFETCH(MicrophoneAuthorization, microphone);
        QFETCH(bool, requesting);
        QFETCH(QString, count);
        QFETCH(bool, buttonShown);
        QFETCH(QString, buttonText);
        QFETCH(bool, buttonEnabled);
        HomePageFixture fixture;
        // The authorization is a plain field, so the model learns of the new value through
        // refreshPermissions. Both steps come before the checklist is built, which must therefore
        // start out with the right row.
        fixture.app.microphone.authorization = microphone;
        fixture.model().refreshPermissions();
        HomePermissionChecklist checklist(fixture.services(), [] {});
        checklist.show();
        // Asked for after the checklist is shown, so this row tests an update of a live widget. No
        // answer is given, which keeps the request pending and the button at "Waiting…".
        if (requesting)
            fixture.model().grantMic();
        QCOMPARE(checklist.countLabel()->text(), count);
        const auto& row = checklist.microphoneRow();
        QCOMPARE(row.button->isVisible(), buttonShown);
        // Button and granted mark exclude each other: one of the two is visible in each row of the
        // table.
        QCOMPARE(row.granted->isVisible(), !buttonShown);
        if (buttonShown) {
            QCOMPARE(row.button->text(), buttonText);
            QCOMPARE(row.button->isEnabled(), buttonEnabled);
            // The label names the action, never "Waiting…".
            QVERIFY(row.button->accessibleName().endsWith(QStringLiteral(" Microphone")));
            QVERIFY(!row.button->accessibleName().startsWith(QStringLiteral("Waiting")));
            QCOMPARE(row.icon->symbol(), QStringLiteral("mic"));
        } else {
            QCOMPARE(row.icon->symbol(), QStringLiteral("checkmark"));
            QCOMPARE(row.icon->fill(), Theme::forest);
        }
    }

    void grantingTheMicrophoneEndsInGranted()
    {
        // Follows one request from the click to the answer. The button shows "Waiting…" at once,
        // and the row turns to granted after the model has taken in the reply.
        HomePageFixture fixture;
        HomePermissionChecklist checklist(fixture.services(), [] {});
        checklist.show();
        QTest::mouseClick(checklist.microphoneRow().button, Qt::LeftButton);
        QCOMPARE(checklist.microphoneRow().button->text(), QStringLiteral("Waiting…"));
        fixture.app.microphone.answer(true);
        // The reply may reach the model through queued work. Running the main queue until the
        // request is no longer in flight keeps the checks below from reading the row too early.
        QVERIFY(fixture.app.base.main.runUntil([&] { return !fixture.model().micRequestInFlight(); }));
        QVERIFY(checklist.microphoneRow().granted->isVisible());
        QCOMPARE(checklist.countLabel()->text(), QStringLiteral("1 permission left · granted once"));
    }

    void accessibilityAsksOnceThenSendsToSettings()
    {
        // The same button has two jobs: the first click raises the system prompt, later ones lead
        // to the desktop's settings.
        HomePageFixture fixture;
        HomePermissionChecklist checklist(fixture.services(), [] {});
        checklist.show();
        MirvaneButton* button = checklist.accessibilityRow().button;
        QCOMPARE(button->text(), QStringLiteral("Allow"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(fixture.app.accessibility.prompts, 1);
        QCOMPARE(button->text(), QStringLiteral("Open Settings"));
        // Unlike the microphone button during a request, this one stays usable, because the user
        // may need it to reach the settings.
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(fixture.app.desktopSettings.opened, QStringList {QStringLiteral("Privacy_Accessibility")});
        // Setting the field tells nobody; the row changes when refreshPermissions reads it.
        fixture.app.accessibility.trusted = true;
        fixture.model().refreshPermissions();
        QVERIFY(checklist.accessibilityRow().granted->isVisible());
    }

    void detailsOpensTheSettingsPage()
    {
        // No permission is granted here, so the page comes up in its setup variant, which is the
        // one that holds the checklist. With another variant findChild would return null.
        HomePageFixture fixture;
        HomePage& page = fixture.show();
        auto* checklist = page.column()->findChild<HomePermissionChecklist*>();
        QTest::mouseClick(checklist->detailsButton(), Qt::LeftButton);
        QCOMPARE(fixture.settingsOpened, 1);
        // The details lead to the app's own settings page, which the fixture counts in
        // settingsOpened. The desktop's settings must stay closed.
        QVERIFY(fixture.app.desktopSettings.opened.isEmpty());
    }

    // MARK: shortcut card

    void theStatusTitleFollowsTheState_data()
    {
        // The rows encode an order of precedence: a running dictation decides the title first,
        // then a missing hotkey, then the state of the speech model.
        QTest::addColumn<DictationState>("state");
        QTest::addColumn<bool>("hotkeyReady");
        QTest::addColumn<SpeechModelState>("speech");
        QTest::addColumn<QString>("title");
        QTest::addColumn<ThemeColor>("colour");
        using D = DictationState;
        using S = SpeechModelState;
        // Hotkey and model are both set to their bad values here to prove that recording outranks
        // them.
        QTest::newRow("recording") << D::recording << false << S::failed << QStringLiteral("Listening")
                                   << Theme::forestBright;
        QTest::newRow("warming up") << D::warmingUp << true << S::ready << QStringLiteral("Warming up…")
                                    << Theme::graphiteMuted;
        QTest::newRow("transcribing") << D::transcribing << true << S::ready << QStringLiteral("Transcribing…")
                                      << Theme::graphiteMuted;
        QTest::newRow("inserting") << D::inserting << true << S::ready << QStringLiteral("Inserting…")
                                   << Theme::graphiteMuted;
        // Title and colour part ways in this row. The missing hotkey wins the title, while
        // statusColor takes no hotkey argument and so shows the failed model.
        QTest::newRow("not installed, model failed")
            << D::idle << false << S::failed << QStringLiteral("Click to dictate") << Theme::signal;
        QTest::newRow("preparing") << D::idle << true << S::preparing << QStringLiteral("Preparing") << Theme::forest;
        QTest::newRow("ready") << D::idle << true << S::ready << QStringLiteral("Ready") << Theme::forest;
        QTest::newRow("failed") << D::idle << true << S::failed << QStringLiteral("Model unavailable") << Theme::signal;
    }

    void theStatusTitleFollowsTheState()
    {
        QFETCH(DictationState, state);
        QFETCH(bool, hotkeyReady);
        QFETCH(SpeechModelState, speech);
        QFETCH(QString, title);
        QFETCH(ThemeColor, colour);
        // Both are static, so no card has to be built for these rows.
        QCOMPARE(HomeShortcutCard::statusTitle(state, hotkeyReady, speech), title);
        QCOMPARE(HomeShortcutCard::statusColor(state, speech), colour);
    }

    void theHintFollowsTheTalkMode_data()
    {
        // While idle or recording the hint depends on the talk mode, since hold ends on release
        // and toggle on a second press. The busy row has a text of its own that mentions no key.
        QTest::addColumn<DictationState>("state");
        QTest::addColumn<TalkMode>("mode");
        QTest::addColumn<QString>("hint");
        QTest::newRow("hold, resting") << DictationState::idle << TalkMode::hold << QStringLiteral("Hold to dictate");
        QTest::newRow("hold, recording") << DictationState::recording << TalkMode::hold
                                         << QStringLiteral("Release to insert");
        QTest::newRow("toggle, resting") << DictationState::idle << TalkMode::toggle
                                         << QStringLiteral("Press to dictate");
        QTest::newRow("toggle, recording")
            << DictationState::recording << TalkMode::toggle << QStringLiteral("Press again to finish");
        QTest::newRow("busy") << DictationState::formatting << TalkMode::hold
                              << QStringLiteral("Preparing your words…");
    }

    void theHintFollowsTheTalkMode()
    {
        QFETCH(DictationState, state);
        QFETCH(TalkMode, mode);
        QFETCH(QString, hint);
        QCOMPARE(HomeShortcutCard::shortcutHint(state, mode), hint);
    }

    void theKeycapIsDisabledOnlyWhileBusy()
    {
        // Runs one card through idle, recording, the four busy states and back to idle, checking
        // that nothing of an earlier state sticks.
        HomePageFixture fixture;
        // The everyday variant, which contains the shortcut card, needs both permissions and a
        // finished or dismissed tutorial. Without these two lines findChild would give null and
        // the next line would use it.
        fixture.model().setTutorialDismissed(true);
        fixture.grant(true, true);
        HomePage& page = fixture.show();
        auto* card = page.column()->findChild<HomeShortcutCard*>();
        ShortcutKeycap* keycap = card->keycap();
        QVERIFY(keycap->isEnabled());
        QCOMPARE(keycap->accessibleName(),
            QStringLiteral("Start dictation with ") + fixture.model().talkHotkey().accessibleDisplayString());
        // Recording is not a busy state: the keycap must stay enabled because it is now what stops
        // the dictation, as the tooltip says.
        fixture.model().setState(DictationState::recording);
        QVERIFY(keycap->isEnabled());
        QVERIFY(keycap->isRecording());
        QCOMPARE(keycap->toolTip(), QStringLiteral("Stop dictation"));
        QCOMPARE(card->borderColor(), Theme::forest.at(0.28));
        // A property that does not exist also reads as false. This check for true proves that the
        // dot really publishes ringShown, which gives the checks for false in the loop their
        // meaning.
        QCOMPARE(card->statusDot()->property("ringShown").toBool(), true);
        fixture.render(QStringLiteral("home-everyday-recording"));
        for (DictationState busy : {DictationState::warmingUp, DictationState::transcribing, DictationState::formatting,
                 DictationState::inserting}) {
            fixture.model().setState(busy);
            QVERIFY(!keycap->isEnabled());
            QCOMPARE(card->statusDot()->property("ringShown").toBool(), false);
        }
        // Border and enabled state must return to their resting values, not keep those of
        // recording or inserting.
        fixture.model().setState(DictationState::idle);
        QVERIFY(keycap->isEnabled());
        QCOMPARE(card->borderColor(), Theme::edge);
    }

    void theKeycapShowsOneCapPerKey()
    {
        // Measures the layout of the caps without showing the widget. The tolerance of 1 in the
        // last check allows for whole-pixel size hints: a preferred width of 205 gives 143.5, so
        // both 143 and 144 pass.
        ShortcutKeycap keycap;
        // A short name must not shrink its cap below the minimum width.
        keycap.setKeys({{std::nullopt, QStringLiteral("Right Alt")}});
        QCOMPARE(keycap.capRects().size(), 1);
        QCOMPARE(keycap.capRects().first().width(), ShortcutKeycap::minimumCapWidth);
        QCOMPARE(keycap.capRects().first().height(), ShortcutKeycap::capHeight);
        // The new keys replace the old one, hence three caps below and not four. The long last
        // name forces a cap beyond the minimum width.
        keycap.setKeys({{QStringLiteral("⌃"), QStringLiteral("Ctrl")}, {std::nullopt, QStringLiteral("Alt")},
            {std::nullopt, QStringLiteral("A very long key name indeed")}});
        const QList<QRectF> caps = keycap.capRects();
        QCOMPARE(caps.size(), 3);
        QVERIFY(caps[2].width() > ShortcutKeycap::minimumCapWidth);
        // Room for a "+" between neighbours.
        QVERIFY(caps[1].left() - caps[0].right() > 16);
        // The texts may shrink to 70 % before they are cut.
        QVERIFY(std::abs(keycap.minimumSizeHint().width() - keycap.sizeHint().width() * 0.7) <= 1);
    }

    void aPressOutsideRecordingDimsAndLowersTheKeycap()
    {
        // The keycap stays down for the whole test. Turning on recording must by itself reset the
        // feedback from (0.94, 2.0) to the neutral (1.0, 0.0).
        ShortcutKeycap keycap;
        keycap.setDown(true);
        QCOMPARE(keycap.pressFeedback(), std::make_pair(0.94, 2.0));
        keycap.setRecording(true);
        QCOMPARE(keycap.pressFeedback(), std::make_pair(1.0, 0.0));
    }

    void theShortcutCardGrowsWithTheColumn()
    {
        // The argument is the layout progress from 0 to 1. TestHomePage checks the middle: 0.5
        // gives 216, which is 196 plus half of the 40 between the two ends.
        QCOMPARE(HomeShortcutCard::minimumCardHeight(0), 196.0);
        QCOMPARE(HomeShortcutCard::minimumCardHeight(1), 236.0);
    }

    // MARK: statistics

    void speedNeedsThirtySecondsAndAWord_data()
    {
        // Streamed values must have exactly the type of their column, which is why the word counts
        // are wrapped in qint64 and the seconds are written as doubles.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("words");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("accessibility");
        QTest::newRow("nothing yet") << 0.0 << qint64(0) << QStringLiteral("—")
                                     << QStringLiteral("Dictation speed not measured yet");
        // 80 words in 29.9 s would be about 160 wpm, so it is the time limit alone that withholds
        // the value.
        QTest::newRow("29.9 s") << 29.9 << qint64(80) << QStringLiteral("—")
                                << QStringLiteral("Dictation speed not measured yet");
        QTest::newRow("30 s, no word") << 30.0 << qint64(0) << QStringLiteral("—")
                                       << QStringLiteral("Dictation speed not measured yet");
        // The limit itself counts as enough: 75 words in 30 s are 75 / 30 * 60 = 150.
        QTest::newRow("30 s, 75 words") << 30.0 << qint64(75) << QStringLiteral("150 wpm")
                                        << QStringLiteral("Average dictation speed 150 words per minute");
    }

    void speedNeedsThirtySecondsAndAWord()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, words);
        QFETCH(QString, value);
        QFETCH(QString, accessibility);
        // Index 2 is the speed. It is worked out from the seconds and the third argument; the next
        // test passes 0 as the first and still gets a speed.
        const HomeStatsGrid::Stat speed = HomeStatsGrid::stats(words, seconds, words)[2];
        QCOMPARE(speed.value, value);
        QCOMPARE(speed.accessibility, accessibility);
    }

    void speedRoundsToTheNearestWholeNumber()
    {
        // 265 words in 120 s are 132.5 wpm; 2648 words in 1200 s are 132.4.
        QCOMPARE(HomeStatsGrid::stats(0, 120, 265)[2].value, QStringLiteral("133 wpm"));
        // The pair brackets the rounding limit. The first case is an exact half and must go up;
        // rounding halves to the even number would give 132 for both.
        QCOMPARE(HomeStatsGrid::stats(0, 1200, 2648)[2].value, QStringLiteral("132 wpm"));
    }

    void timeSavedIsNeverNegative_data()
    {
        // The rows fix the typing speed used for comparison at 40 words per minute: 40 words take
        // 60 s to type, so speaking them in 30 s saves 30 s. At 90 s the difference is -30 and is
        // raised to 0. Without time or without words there is nothing to compare, and the result
        // is empty instead of 0.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("words");
        QTest::addColumn<std::optional<double>>("saved");
        QTest::newRow("nothing timed") << 0.0 << qint64(10) << std::optional<double>();
        QTest::newRow("no word") << 10.0 << qint64(0) << std::optional<double>();
        QTest::newRow("40 words in 30 s save 30 s") << 30.0 << qint64(40) << std::optional<double>(30);
        QTest::newRow("slower than typing saves 0") << 90.0 << qint64(40) << std::optional<double>(0);
    }

    void timeSavedIsNeverNegative()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, words);
        QFETCH(std::optional<double>, saved);
        // The comparison is between optionals, so an empty result and a saving of 0 do not match
        // each other.
        QCOMPARE(HomeStatsGrid::timeSavedSeconds(seconds, words), saved);
    }

    void theSavedCardShowsZeroNotADash()
    {
        // Shows how the results of timeSavedSeconds reach the fourth card: 0 becomes "0m", 30
        // becomes "<1m", and an empty result becomes a dash.
        const QList<HomeStatsGrid::Stat> slow = HomeStatsGrid::stats(40, 90, 40);
        QCOMPARE(slow[3].value, QStringLiteral("0m"));
        const QList<HomeStatsGrid::Stat> fast = HomeStatsGrid::stats(40, 30, 40);
        QCOMPARE(fast[3].value, QStringLiteral("<1m"));
        QCOMPARE(fast[3].accessibility, QStringLiteral("Roughly <1m saved compared to typing"));
        // Without any usage the totals read as zero, but speed and saving, which need a
        // measurement, show a dash.
        const QList<HomeStatsGrid::Stat> none = HomeStatsGrid::stats(0, 0, 0);
        QCOMPARE((QStringList {none[0].value, none[1].value, none[2].value, none[3].value}),
            (QStringList {QStringLiteral("0"), QStringLiteral("0m"), QStringLiteral("—"), QStringLiteral("—")}));
    }

    void durationsRoundToMinutesAndHours_data()
    {
        // The seconds are rounded first and then cut down to whole minutes. So 59.5 becomes 60 and
        // gives "1m", while 750 is 12.5 minutes and gives "12m". Under a minute, 0.4 rounds to
        // nothing and 0.5 to one second, shown as "<1m". From an hour on, zero minutes are left
        // out: 3659 is "1h", 3660 is "1h 1m".
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.4") << 0.4 << QStringLiteral("0m");
        QTest::newRow("0.5") << 0.5 << QStringLiteral("<1m");
        QTest::newRow("59.5") << 59.5 << QStringLiteral("1m");
        QTest::newRow("750") << 750.0 << QStringLiteral("12m");
        QTest::newRow("3599") << 3599.0 << QStringLiteral("59m");
        QTest::newRow("3600") << 3600.0 << QStringLiteral("1h");
        QTest::newRow("3659") << 3659.0 << QStringLiteral("1h");
        QTest::newRow("3660") << 3660.0 << QStringLiteral("1h 1m");
        QTest::newRow("7325") << 7325.0 << QStringLiteral("2h 2m");
    }

    void durationsRoundToMinutesAndHours()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(HomeStatsGrid::formattedDuration(seconds), text);
    }

    void theCardsFollowTheUsageAndGroupDigits()
    {
        // The comma in "1,234" depends on the locale, so it is fixed before any text is formatted.
        // The default is global to the process and stays set for the tests that run after this
        // one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        HomePageFixture fixture;
        fixture.model().setTutorialDismissed(true);
        fixture.grant(true, true);
        HomePage& page = fixture.show();
        auto* grid = page.column()->findChild<HomeStatsGrid*>();
        QCOMPARE(grid->cards()[0].value->text(), QStringLiteral("0"));
        // Exactly 1234 words, enough to need a group separator; the trailing space is trimmed.
        const QString words = QStringLiteral("word ").repeated(1234).trimmed();
        fixture.model().recordTranscript(words, std::nullopt, 0);
        QCOMPARE(grid->cards()[0].value->text(), QStringLiteral("1,234"));
        // Words of a dictation without audio length count only in the total.
        QCOMPARE(grid->cards()[2].value->text(), QStringLiteral("—"));
        // 3 words in 40 s are 4.5 wpm, shown as 5. Had the 1234 untimed words been counted, the
        // speed would be above 1800.
        fixture.model().recordTranscript(QStringLiteral("one two three"), std::nullopt, 40);
        QCOMPARE(grid->cards()[2].value->text(), QStringLiteral("5 wpm"));
        fixture.render(QStringLiteral("home-everyday"));
    }

    void theSpeedAccentFollowsTheAppearance()
    {
        // One colour constant holds two values and picks by appearance; the light one is darker in
        // all three channels.
        QCOMPARE(HomeStatsGrid::statOrange.resolved(ThemeAppearance::dark), QColor::fromRgbF(0.98f, 0.62f, 0.32f));
        QCOMPARE(HomeStatsGrid::statOrange.resolved(ThemeAppearance::light), QColor::fromRgbF(0.92f, 0.45f, 0.16f));
    }

    // MARK: AI formatting

    void theSwitchWritesTheModelAndFollowsIt()
    {
        // Tests the binding in both directions: a click on the switch reaches the model and the
        // stored defaults, and a change in the model moves the switch back.
        HomePageFixture fixture;
        HomeAIFormattingCard card(fixture.services());
        card.show();
        QVERIFY(!card.toggle()->isChecked());
        QTest::mouseClick(card.toggle(), Qt::LeftButton);
        QVERIFY(fixture.model().mergeEnabled());
        // A key that was not written falls back to false and fails the comparison, so this proves
        // the setting was stored and not merely held in memory.
        QCOMPARE(fixture.app.base.defaults.boolean(QStringLiteral("mirvane.merge.enabled")).valueOr(false), true);
        fixture.model().setMergeEnabled(false);
        QVERIFY(!card.toggle()->isChecked());
    }

    // Without a language-model runtime the card says so and offers no switch that does nothing.
    void withoutARuntimeTheCardSaysWhyItCannotRepair()
    {
        HomePageFixture fixture;
        // Turned on first, so that the unchecked switch below shows the missing runtime outranking
        // the user's setting.
        fixture.model().setMergeEnabled(true);
        fixture.model().setMergeUnavailableReason(QStringLiteral("no runtime here"));
        HomeAIFormattingCard card(fixture.services());
        card.show();
        QVERIFY(!card.toggle()->isEnabled());
        QVERIFY(!card.toggle()->isChecked());
        // Looked up by object name as well as type, as a card may hold several labels. Renaming
        // the object breaks this lookup.
        const auto* note = card.findChild<QLabel*>(QStringLiteral("aiFormattingNote"));
        QVERIFY(note);
        // Checks the beginning alone, leaving room for more text after the reason. On failure the
        // actual text is printed.
        QVERIFY2(note->text().startsWith(QStringLiteral("Not available on this computer: no runtime here")),
            qPrintable(note->text()));
    }
};

// Creates the application object, which widgets need, before the slots run. The moc include after
// it is required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestHomeCards)
#include "TestHomeCards.moc"
