/*
 * Checks the Home page as a whole: which variant it shows, its subtitle, how the column width
 * drives the cards, how the tutorial ends, and the notices above the content. Most tests grant
 * permissions and set up the model first, then call fixture.show(), then act on the model and look
 * at the same page again. That order matters, because a dictation recorded before the page exists
 * counts as history, while one recorded with the page shown can keep the tutorial open. The
 * subtitle and width rules are also tested as static functions, without a page.
 */
#include "HomePageFixture.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/FirstDictationTutorial.h"
#include "UI/Pages/Home/HomeNoticeCard.h"
#include "UI/Pages/Home/HomePermissionChecklist.h"
#include "UI/Pages/Home/HomeRecoveryNotice.h"
#include "UI/Pages/Home/HomeShortcutCard.h"
#include "UI/Pages/Home/HomeSpeechRepairNotice.h"
#include "UI/UISettingsKeys.h"

#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>

// Lets the subtitle table hold "no recovery" as a value of its own in a QTest column.
Q_DECLARE_METATYPE(std::optional<ShortcutRecovery>)

class TestHomePage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theVariantFollowsPermissionsAndTheTutorial_data()
    {
        // A missing permission leads to setup whatever else is true. With both granted, the
        // tutorial appears as long as it was not dismissed and nothing has been dictated; either
        // of the two is enough for the everyday page.
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<int>("dictations");
        QTest::addColumn<HomeVariant>("variant");
        QTest::newRow("nothing granted: setup") << false << false << false << 0 << HomeVariant::setup;
        QTest::newRow("microphone missing: setup") << false << true << false << 0 << HomeVariant::setup;
        QTest::newRow("both, never dictated: tutorial") << true << true << false << 0 << HomeVariant::tutorial;
        QTest::newRow("both, dismissed: everyday") << true << true << true << 0 << HomeVariant::everyday;
        QTest::newRow("both, dictated before: everyday") << true << true << false << 1 << HomeVariant::everyday;
    }

    void theVariantFollowsPermissionsAndTheTutorial()
    {
        QFETCH(bool, microphone);
        QFETCH(bool, accessibility);
        QFETCH(bool, dismissed);
        QFETCH(int, dictations);
        QFETCH(HomeVariant, variant);
        HomePageFixture fixture;
        // Recorded before the page is built, so the page meets them as earlier dictations and not
        // as the one that completes its tutorial.
        for (int i = 0; i < dictations; ++i)
            fixture.model().recordTranscript(QStringLiteral("an earlier one"), std::nullopt, 2);
        fixture.model().setTutorialDismissed(dismissed);
        fixture.grant(microphone, accessibility);
        HomePage& page = fixture.show();
        QCOMPARE(page.variant(), variant);
        // Each of the three contents must be present in its own variant and absent in the other
        // two, so a content widget left over from another variant fails the row.
        QCOMPARE(page.column()->findChild<HomePermissionChecklist*>() != nullptr, variant == HomeVariant::setup);
        QCOMPARE(page.column()->findChild<FirstDictationTutorial*>() != nullptr, variant == HomeVariant::tutorial);
        QCOMPARE(page.column()->findChild<HomeShortcutCard*>() != nullptr, variant == HomeVariant::everyday);
        // The part of the row name before the colon becomes the name of the picture, for example
        // "home-both, dismissed". These parts must stay distinct between rows.
        fixture.render(QStringLiteral("home-") + QString::fromLatin1(QTest::currentDataTag()).section(':', 0, 0));
    }

    void theSubtitleNamesWhereTheUserStands_data()
    {
        // The rows overlap conditions on purpose to fix their order: a missing permission comes
        // first, then a pending recovery, then the tutorial, and the everyday sentence is what
        // remains.
        QTest::addColumn<bool>("granted");
        QTest::addColumn<std::optional<ShortcutRecovery>>("recovery");
        QTest::addColumn<bool>("tutorial");
        QTest::addColumn<QString>("subtitle");
        // A bare std::nullopt has a type of its own and would not match the column, so the empty
        // value is given its full type here.
        const auto none = std::optional<ShortcutRecovery>();
        QTest::newRow("setup wins over a recovery")
            << false << std::optional(ShortcutRecovery::relaunchRequired) << true
            << QStringLiteral("A quick setup, then Mirvane can listen and type in any app.");
        // Both the recovery and the tutorial apply in this row, and the recovery must win.
        QTest::newRow("relaunch, during the tutorial")
            << true << std::optional(ShortcutRecovery::relaunchDidNotHelp) << true
            << QStringLiteral("One last step and your shortcut is live.");
        QTest::newRow("secure input") << true << std::optional(ShortcutRecovery::secureInput) << false
                                      << QStringLiteral(
                                             "Almost there — another app is holding the keyboard for a moment.");
        QTest::newRow("tutorial") << true << none << true
                                  << QStringLiteral("You're set up — let's get your first dictation done.");
        QTest::newRow("everyday") << true << none << false
                                  << QStringLiteral("The privacy you deserve — every word stays on this computer.");
    }

    void theSubtitleNamesWhereTheUserStands()
    {
        QFETCH(bool, granted);
        QFETCH(std::optional<ShortcutRecovery>, recovery);
        QFETCH(bool, tutorial);
        QFETCH(QString, subtitle);
        QCOMPARE(HomePage::subtitle(granted, recovery, tutorial), subtitle);
    }

    void theWidthFactorGrowsFrom640To1040_data()
    {
        // Progress is (width - 640) / (maxWidth - 640), held between 0 and 1: 840 gives 200 / 400
        // = 0.5, 500 would be negative and gives 0, and 1400 would be 1.9 and gives 1. A width of
        // 0 means not yet measured and yields a fixed 0.2.
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("maxWidth");
        QTest::addColumn<double>("progress");
        QTest::newRow("not measured") << 0.0 << 1040.0 << 0.2;
        QTest::newRow("640") << 640.0 << 1040.0 << 0.0;
        QTest::newRow("narrower") << 500.0 << 1040.0 << 0.0;
        QTest::newRow("840") << 840.0 << 1040.0 << 0.5;
        QTest::newRow("1040") << 1040.0 << 1040.0 << 1.0;
        QTest::newRow("wider") << 1400.0 << 1040.0 << 1.0;
        // Here the divisor would be 600 - 640 = -40. It is raised to 1, so the result is 0.5 / 1
        // and not a negative number.
        QTest::newRow("tiny maximum keeps the divisor at 1") << 640.5 << 600.0 << 0.5;
    }

    void theWidthFactorGrowsFrom640To1040()
    {
        QFETCH(double, width);
        QFETCH(double, maxWidth);
        QFETCH(double, progress);
        QCOMPARE(HomePage::layoutProgress(width, maxWidth), progress);
    }

    void theMeasuredColumnDrivesTheCards()
    {
        // Joins the width rule to real widgets: the viewport is measured, the progress follows
        // from it, and the card takes its height from the progress.
        HomePageFixture fixture;
        fixture.model().setTutorialDismissed(true);
        fixture.grant(true, true);
        HomePage& page = fixture.show(840);
        // Checked first, because a viewport narrowed by a frame or scroll bar would shift the two
        // results below.
        QCOMPARE(page.scrollArea()->viewport()->width(), 840);
        QCOMPARE(page.layoutProgress(), 0.5);
        // At a progress of 0.5 the card stands halfway between its limits of 196 and 236.
        QCOMPARE(page.column()->findChild<HomeShortcutCard*>()->minimumHeight(), 216);
    }

    void aDictationIntoThePracticeBoxTurnsTheTutorialIntoItsSuccessView()
    {
        // Takes the tutorial from practice through success to the everyday page.
        HomePageFixture fixture;
        fixture.grant(true, true);
        HomePage& page = fixture.show();
        QVERIFY(page.tutorial());
        QVERIFY(!page.tutorial()->isSuccess());
        fixture.dictate(QStringLiteral("hello there"), page.tutorial()->practiceBox());
        QVERIFY(page.tutorialSuccess());
        // One dictation is now counted, which would bring a newly built page up as everyday. This
        // page must hold on to the tutorial so that its success view can be seen.
        QCOMPARE(page.variant(), HomeVariant::tutorial);
        QVERIFY(page.tutorial()->isSuccess());
        QCOMPARE(page.subtitleLabel()->text(), QStringLiteral("You're set up — let's get your first dictation done."));
        fixture.render(QStringLiteral("home-tutorial-success"));

        // The button ends the tutorial for good: the model is marked as dismissed and the flag
        // goes into the stored defaults, while the page changes variant and subtitle at once.
        QTest::mouseClick(page.tutorial()->startButton(), Qt::LeftButton);
        QCOMPARE(page.variant(), HomeVariant::everyday);
        QVERIFY(fixture.model().tutorialDismissed());
        QCOMPARE(fixture.app.base.defaults.boolean(UISettingsKeys::tutorialDismissed).valueOr(false), true);
        QCOMPARE(page.subtitleLabel()->text(),
            QStringLiteral("The privacy you deserve — every word stays on this computer."));
    }

    // The dictation is counted before it is pasted; the practice box, which is to receive that
    // paste, stays until the dictation has been delivered.
    void theSuccessViewWaitsUntilTheDictationIsDelivered()
    {
        HomePageFixture fixture;
        fixture.grant(true, true);
        HomePage& page = fixture.show();
        // Kept as a pointer through the whole test to show that the same box stays in place. It is
        // read once more after the success view appears, so the box has to be hidden then, not
        // deleted.
        QPlainTextEdit* box = page.tutorial()->practiceBox();
        fixture.model().setState(DictationState::recording);
        fixture.model().setState(DictationState::formatting);
        // Arrives during formatting, before any text is inserted. The count alone must make the
        // tutorial continue, but not yet succeed.
        fixture.model().recordTranscript(QStringLiteral("hello there"), std::nullopt, 1.5);
        QVERIFY(page.tutorialContinues());
        for (const DictationState state : {DictationState::formatting, DictationState::inserting}) {
            fixture.model().setState(state);
            QVERIFY(!page.tutorial()->isSuccess());
            QVERIFY(box->isVisible());
        }
        // Puts in the text as a paste would, before the return to idle. It is the idle state that
        // lets the page judge the delivery.
        box->insertPlainText(QStringLiteral("hello there"));
        fixture.model().setState(DictationState::idle);
        QVERIFY(page.tutorial()->isSuccess());
        QVERIFY(!box->isVisible());
    }

    // The first dictation went to the notes or another window: the practice stays, says why, and
    // the next dictation into the box succeeds.
    void aFirstDictationThatMissedThePracticeBoxLetsTheUserTryAgain()
    {
        // Counting a dictation and succeeding are separate: a dictation that misses the box keeps
        // the tutorial open without completing it.
        HomePageFixture fixture;
        fixture.grant(true, true);
        HomePage& page = fixture.show();
        fixture.model().setHotkeyReady(true);
        fixture.model().setSpeechModelState(SpeechModelState::ready);
        // The null target stands for a dictation that did not go to the practice box.
        fixture.dictate(QStringLiteral("went to the notes"), nullptr);
        QVERIFY(page.tutorialContinues());
        QVERIFY(!page.tutorialSuccess());
        QCOMPARE(page.variant(), HomeVariant::tutorial);
        QVERIFY(!page.tutorial()->isSuccess());
        QCOMPARE(page.tutorial()->statusLabel()->text(),
            QStringLiteral("Your words went to another window — click into the practice box and try again"));
        QVERIFY(page.tutorial()->skipButton()->isVisible());
        fixture.render(QStringLiteral("home-tutorial-missed"));

        // This is the second dictation counted, yet it can still succeed, because the tutorial was
        // held open by the first.
        fixture.dictate(QStringLiteral("now in the box"), page.tutorial()->practiceBox());
        QVERIFY(page.tutorial()->isSuccess());
    }

    void onlyTheFirstDictationWithEverythingGrantedKeepsTheTutorial_data()
    {
        // The first column is the number of dictations made before the page is shown; the test
        // then adds one more. Only the step from 0 to 1, with both permissions and no dismissal,
        // continues the tutorial.
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("accessibility");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("continues");
        QTest::newRow("0 → 1") << 0 << true << false << true;
        QTest::newRow("1 → 2") << 1 << true << false << false;
        QTest::newRow("permission missing") << 0 << false << false << false;
        QTest::newRow("already dismissed") << 0 << true << true << false;
    }

    void onlyTheFirstDictationWithEverythingGrantedKeepsTheTutorial()
    {
        QFETCH(int, before);
        QFETCH(bool, accessibility);
        QFETCH(bool, dismissed);
        QFETCH(bool, continues);
        HomePageFixture fixture;
        // These must come before show(), otherwise the first of them would itself be the dictation
        // that keeps the tutorial open.
        for (int i = 0; i < before; ++i)
            fixture.model().recordTranscript(QStringLiteral("earlier"), std::nullopt, 1);
        fixture.model().setTutorialDismissed(dismissed);
        fixture.grant(true, accessibility);
        HomePage& page = fixture.show();
        fixture.model().recordTranscript(QStringLiteral("now"), std::nullopt, 1);
        QCOMPARE(page.tutorialContinues(), continues);
    }

    void losingAPermissionDuringTheTutorialShowsSetupAndBack()
    {
        // Reaches success, takes one permission away and gives it back, all with the same page.
        HomePageFixture fixture;
        fixture.grant(true, true);
        HomePage& page = fixture.show();
        fixture.dictate(QStringLiteral("first"), page.tutorial()->practiceBox());
        // Setup outranks even a finished practice, but must not wipe out the page's memory of it.
        fixture.grant(true, false);
        QCOMPARE(page.variant(), HomeVariant::setup);
        fixture.grant(true, true);
        // The success is still held by the page that stayed shown.
        QCOMPARE(page.variant(), HomeVariant::tutorial);
        QVERIFY(page.tutorial()->isSuccess());
    }

    void aFirstDictationMadeElsewhereShowsTheEverydayCards()
    {
        // The counterpart to the tests above: with no page there to hold the tutorial, the count
        // alone decides. The dismissed flag stays false, so the everyday variant here does not
        // come from a dismissal.
        HomePageFixture fixture;
        fixture.grant(true, true);
        fixture.model().recordTranscript(QStringLiteral("made before the page"), std::nullopt, 1);
        HomePage& page = fixture.show();
        QCOMPARE(page.variant(), HomeVariant::everyday);
        QVERIFY(!fixture.model().tutorialDismissed());
    }

    void theRecoveryNoticeSitsAboveEveryVariant()
    {
        HomePageFixture fixture;
        // One missing permission is enough for setup, which gives the notice a checklist to sit
        // above.
        fixture.grant(false, true);
        fixture.model().setShortcutRecovery(ShortcutRecovery::relaunchRequired);
        HomePage& page = fixture.show();
        auto* notice = page.column()->findChild<HomeRecoveryNotice*>();
        auto* checklist = page.column()->findChild<HomePermissionChecklist*>();
        QVERIFY(notice->isVisible());
        // QRect::bottom() is the last row inside the widget, so this also holds when the two
        // touch: a notice at 0 with height 60 ends at 59, and the checklist may start at 60.
        QVERIFY(notice->geometry().bottom() < checklist->geometry().top());
        fixture.render(QStringLiteral("home-setup-with-recovery"));
        fixture.model().setShortcutRecovery(std::nullopt);
        QVERIFY(!notice->isVisible());
        // No gap above the checklist while no recovery is pending.
        page.column()->layout()->activate();
        // Hiding the notice marks the layout as outdated, but new positions normally wait for an
        // event. The explicit activation above applies them now; without it the old top could
        // still be read.
        QCOMPARE(checklist->geometry().top(), 0);
    }

    // A damaged speech model is said as soon as the engine refuses it, and the line goes once a
    // load succeeds again.
    void aSpeechModelThatNeedsRepairIsShown()
    {
        // Uses one notice for both directions. It is found while still hidden, so it exists from
        // the start and is shown or hidden as the model's flag changes.
        HomePageFixture fixture;
        fixture.grant(true, true);
        HomePage& page = fixture.show();
        auto* notice = page.column()->findChild<HomeSpeechRepairNotice*>();
        QVERIFY(!notice->isVisible());
        fixture.model().setSpeechModelNeedsRepair(true);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->card()->titleLabel()->text(), QStringLiteral("The speech model needs repair"));
        // Looks for the one phrase that names the replacement engine, which leaves the rest of the
        // message free to change.
        QVERIFY(notice->card()->messageLabel()->text().contains(QStringLiteral("PocketSphinx runs instead")));
        fixture.render(QStringLiteral("home-speech-model-needs-repair"));
        fixture.model().setSpeechModelNeedsRepair(false);
        QVERIFY(!notice->isVisible());
    }
};

// Provides the application object for the widgets. The moc output has to be included below, as the
// test class lives in this source file.
QTEST_MAIN(TestHomePage)
#include "TestHomePage.moc"
