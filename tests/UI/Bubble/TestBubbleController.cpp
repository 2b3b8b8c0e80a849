/*
 * Exercises the controller that turns stored shelf state into windows: a panel with the notes and
 * a ball. Tests change the stores directly, call the controller or fire the views' callbacks as a
 * user action would, then look at which windows exist, where they stand and what they show. The
 * stores save to a temporary folder that outlives a controller, so a restart is played by building
 * everything again over it. Clock, main queue, workspace and window activation are fakes, so
 * delays pass and the front application changes only by a test's hand.
 */
#include "UI/Bubble/BubbleController.h"

#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Fakes/FakeWindowActivation.h"
#include "Fakes/FakeWorkspace.h"
#include "Fakes/ManualClock.h"
#include "Fakes/ManualMainQueue.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleBallView.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Bubble/BubblePanelContentView.h"
#include "UI/Day/BubbleDayView.h"
#include "UI/Day/DayJournalView.h"
#include "UI/Kit/DayTextField.h"
#include "support/StartupEnvironment.h"
#include "support/TestFixtures.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Two offscreen screens: "left" 1280 × 800 at the origin, "right" 600 × 500 beside it.
const StartupEnvironment twoScreens {{"QT_QPA_PLATFORM",
    "offscreen:configfile=" + TestFixtures::path(QStringLiteral("bubble/two-screens.json")).toLocal8Bit()}};

} // namespace

// The expected coordinates rest on the two offscreen screens set up above, x 0 to 1279 and 1280 to
// 1879. That object is built before main, thus before QTEST_MAIN creates the QApplication, which
// is when Qt picks its platform.
class TestBubbleController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        // Stored positions are clamped to the screen under the pointer, so each test starts with
        // the pointer on the left one.
        QCursor::setPos(QPoint(100, 100));
        openStores();
    }

    void cleanup()
    {
        m_controller.reset();
        // Deletes widgets released with deleteLater now, while the stores are still alive, instead
        // of leaving them to a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void presentWhilePutAway()
    {
        m_store->addNote(QStringLiteral("older"), std::nullopt, std::nullopt);
        m_store->setPanelVisible(true);
        m_store->setPanelCollapsed(true);
        m_controller->syncToStore();
        QVERIFY(m_controller->ballPanel());
        QVERIFY(!m_controller->panel());
        QCOMPARE(m_controller->ballPanel()->ball().labelText(), QStringLiteral("1"));

        // A new note does not open a shelf that was put away: the text is trimmed and stored at
        // the front, and the ball's count goes from 1 to 2.
        m_controller->present(
            QStringLiteral(" dictated "), QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"));
        QCOMPARE(m_store->notes().first().text, QStringLiteral("dictated"));
        QCOMPARE(m_store->notes().first().appName, QStringLiteral("Text Editor"));
        QVERIFY(!m_controller->panel());
        QCOMPARE(m_controller->ballPanel()->ball().labelText(), QStringLiteral("2"));
    }

    void presentShowsTheShelf()
    {
        m_controller->present(QStringLiteral(" \n"), std::nullopt, std::nullopt);
        QVERIFY(m_store->notes().isEmpty());
        QVERIFY(!m_store->isPanelVisible());
        QVERIFY(!m_controller->ballPanel());

        m_controller->present(QStringLiteral("first"), std::nullopt, std::nullopt);
        QVERIFY(m_store->isPanelVisible());
        QVERIFY(m_controller->panel() && m_controller->ballPanel());
        m_controller->present(QStringLiteral("second"), std::nullopt, std::nullopt);
        const QList<BubbleCardView*>& cards = m_controller->panel()->notesView().cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.first()->transcript(), QStringLiteral("second"));
    }

    void showingWithoutNotes()
    {
        m_controller->setVisible(true);
        QVERIFY(!m_store->isPanelVisible());
        QVERIFY(!m_controller->panel() && !m_controller->ballPanel());
        m_controller->show();
        QVERIFY(!m_controller->ballPanel());
    }

    void collapseAndExpand()
    {
        m_controller->present(QStringLiteral("note"), std::nullopt, std::nullopt);
        // The view's callback stands in for its collapse control. Collapsing takes the panel only,
        // and the ball stays as the way back; the close request further down takes both.
        m_controller->panel()->notesView().onCollapsedChange(true);
        QVERIFY(m_store->isPanelCollapsed());
        QVERIFY(!m_controller->panel());
        QVERIFY(m_controller->ballPanel());
        m_controller->ballPanel()->ball().onToggle();
        QVERIFY(!m_store->isPanelCollapsed());
        QVERIFY(m_controller->panel());
        m_controller->panel()->notesView().onCloseRequested();
        QVERIFY(!m_store->isPanelVisible());
        QVERIFY(!m_controller->panel() && !m_controller->ballPanel());
        m_controller->show();
        QVERIFY(m_controller->panel() && m_controller->ballPanel());
    }

    void removingTheLastNote()
    {
        const auto note = presentNote(QStringLiteral("only"));
        m_controller->removeNote(note);
        QVERIFY(!m_store->isPanelVisible());
        QVERIFY(!m_controller->panel() && !m_controller->ballPanel());
    }

    // While the composer is in use the shelf stays; it goes once the composer is left.
    void removingTheLastNoteWhileComposing()
    {
        const auto note = presentNote(QStringLiteral("only"));
        QLineEdit& composer = m_controller->panel()->notesView().composerField();
        QFocusEvent focusIn(QEvent::FocusIn);
        QCoreApplication::sendEvent(&composer, &focusIn);
        m_controller->removeNote(note);
        QVERIFY(m_controller->panel() && m_controller->ballPanel());
        QVERIFY(m_controller->panel()->notesView().cards().isEmpty());

        QFocusEvent focusOut(QEvent::FocusOut);
        // Leaving the composer closes the empty shelf at once, without the queue being advanced.
        // The composer belongs to the panel that just went, so it must not be used after this
        // line.
        QCoreApplication::sendEvent(&composer, &focusOut);
        QVERIFY(!m_store->isPanelVisible());
        QVERIFY(!m_controller->panel() && !m_controller->ballPanel());
    }

    void launchWithAVisibleShelfButNoNotes()
    {
        m_store->addNote(QStringLiteral("x"), std::nullopt, std::nullopt);
        m_store->setPanelVisible(true);
        m_store->remove(m_store->notes().first().id);
        m_controller->syncToStore();
        QVERIFY(!m_controller->ballPanel());
        QVERIFY(!m_store->isPanelVisible());
    }

    void firstPlacement()
    {
        presentNote(QStringLiteral("note"));
        const QRect area = QGuiApplication::screens().at(0)->availableGeometry();
        const QRect panel = m_controller->panel()->geometry();
        // QRect::right() is x + width - 1, so 1 is added on both sides to compare the true edges.
        QCOMPARE(panel.right() + 1, area.right() + 1 - BubbleController::panelMarginRight);
        QCOMPARE(panel.top(), area.top() + BubbleController::panelMarginTop);
        const QRect ball = m_controller->ballPanel()->geometry();
        QCOMPARE(ball.right() + 1, area.right() + 1 - BubbleController::ballMarginRight);
        QCOMPARE(ball.top(), area.top() + area.height() / 2 - BubbleBallPanel::side / 2);
    }

    // Stored positions are clamped into the screen under the pointer.
    void storedPlacementIsClamped_data()
    {
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPointF>("stored");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QPoint>("expected");
        // On the 1280 × 800 screen a panel 300 px high can start at y = 800 - 300 = 500 at most,
        // and x stops at 0.
        QTest::newRow("off every screen")
            << QPoint(100, 100) << QPointF(-4000, 5000) << QSizeF(400, 300) << QPoint(0, 500);
        QTest::newRow("inside") << QPoint(100, 100) << QPointF(200, 150) << QSizeF(400, 300) << QPoint(200, 150);
        // The pointer outranks the stored position: (100, 100) lies on the left screen, yet the
        // panel goes to the right one, whose left edge is 1280.
        QTest::newRow("second screen") << QPoint(1500, 100) << QPointF(100, 100) << QSizeF(400, 300)
                                       << QPoint(1280, 100);
        // When a panel is larger than the screen, its left or top edge wins: 720 px on a 600 px
        // screen starts at x = 1280, and 900 px on 500 px starts at y = 0.
        QTest::newRow("wider than the second screen")
            << QPoint(1500, 100) << QPointF(1700, 50) << QSizeF(720, 300) << QPoint(1280, 50);
        QTest::newRow("taller than the second screen")
            << QPoint(1500, 100) << QPointF(1300, 200) << QSizeF(400, 900) << QPoint(1300, 0);
    }

    void storedPlacementIsClamped()
    {
        QFETCH(QPoint, cursor);
        QFETCH(QPointF, stored);
        QFETCH(QSizeF, size);
        QFETCH(QPoint, expected);
        m_store->addNote(QStringLiteral("note"), std::nullopt, std::nullopt);
        m_store->setPanelTopLeft(stored);
        m_store->setPanelSize(size);
        m_store->setPanelVisible(true);
        QCursor::setPos(cursor);
        m_controller->syncToStore();
        QCOMPARE(m_controller->panel()->pos(), expected);
    }

    // The panel keeps its top-left corner when it grows, and is pushed up when its bottom would
    // leave the screen; its centre decides the screen.
    void resizeAndMoveClamped()
    {
        presentNote(QStringLiteral("note"));
        BubblePanel& panel = *m_controller->panel();
        panel.move(100, 300);
        // The grip point lies 3 px inside the corner, so (397, 597) asks for 400 × 600. From y =
        // 300 the bottom would be at 900, 100 px below the screen, so the panel moves up to 200.
        panel.notesView().resizeToGripLocation(QPoint(397, 597));
        QCOMPARE(panel.size(), QSize(400, 600));
        QCOMPARE(panel.pos(), QPoint(100, 200));
        // The centre would be at x = 1500 + 200 = 1700, on the right screen. Its right edge at
        // 1880 allows x = 1480 at most, and 600 px of height on a 500 px screen puts the top at 0.
        panel.moveClamped(QPoint(1500, 50));
        QCOMPARE(panel.pos(), QPoint(1480, 0));
    }

    void movesAreRecorded()
    {
        presentNote(QStringLiteral("note"));
        m_controller->panel()->move(300, 222);
        m_controller->ballPanel()->move(20, 30);
        QCOMPARE(*m_store->panelTopLeft(), QPointF(300, 222));
        QCOMPARE(*m_store->ballTopLeft(), QPointF(20, 30));
        // Controller and stores are built anew over the same folder, so the positions checked next
        // can only come from what was saved on disk.
        m_controller.reset();
        openStores();
        m_controller->syncToStore();
        QCOMPARE(m_controller->panel()->pos(), QPoint(300, 222));
        QCOMPARE(m_controller->ballPanel()->pos(), QPoint(20, 30));
    }

    void imagesInDropOrder()
    {
        presentNote(QStringLiteral("text"));
        // The empty entry is skipped, so three image notes join the older one. They stand ahead of
        // it in drop order, although single notes are each put at the front. The first takes the
        // text and the second gets none.
        m_controller->addImageNotes(
            {"ONE", "TWO", QByteArray(), "FOUR"}, QStringLiteral("word"), std::nullopt, std::nullopt);
        QCOMPARE(m_store->notes().size(), 4);
        QCOMPARE(m_store->notes().at(0).text, QStringLiteral("word"));
        QStringList contents;
        for (int index = 0; index < 3; ++index) {
            const BubbleNote& note = m_store->notes().at(index);
            QCOMPARE(*note.imageFileName, note.id.toString(QUuid::WithoutBraces).toLower() + ".png");
            QFile file(*m_store->imageURL(note));
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents.append(QString::fromLatin1(file.readAll()));
        }
        QCOMPARE(contents, (QStringList {"ONE", "TWO", "FOUR"}));
        QCOMPARE(m_store->notes().at(1).text, QString());
        QCOMPARE(m_controller->panel()->notesView().cards().first()->noteID(), m_store->notes().first().id);
    }

    // A typed note gets the application that was in front when the composer took the keyboard.
    void composedNoteSource()
    {
        presentNote(QStringLiteral("note"));
        m_workspace.setFrontmost(
            ApplicationInfo {QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 4242});
        m_activation.setActive(77);
        BubblePanel& panel = *m_controller->panel();
        // Borrowing the keyboard is the moment the front application is remembered; returning it
        // forgets it again.
        panel.borrowKeyboard();
        QCOMPARE(panel.composerSource()->bundleID, QStringLiteral("org.gnome.TextEditor"));
        panel.notesView().onNoteComposed(QStringLiteral("typed"));
        QCOMPARE(m_store->notes().first().appBundleID, QStringLiteral("org.gnome.TextEditor"));
        QCOMPARE(panel.notesView().cards().first()->transcript(), QStringLiteral("typed"));
        panel.returnKeyboard();
        QVERIFY(!panel.composerSource());
    }

    // The composer hands the keyboard back only 0.15 s after it was left, and not at all when
    // it is taken up again meanwhile.
    void keyboardReturnWaits()
    {
        presentNote(QStringLiteral("note"));
        BubblePanelContentView& content = m_controller->panel()->notesView();
        int borrowed = 0;
        int returned = 0;
        content.onComposerFocusChange = [&](bool focused) { ++(focused ? borrowed : returned); };
        QFocusEvent in(QEvent::FocusIn);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(&content.composerField(), &in);
        QCoreApplication::sendEvent(&content.composerField(), &out);
        m_mainQueue.advance(0.1);
        // Back in after 0.1 s, before the 0.15 s are over: the pending return is cancelled, and
        // since the keyboard was not handed back, no second borrow is reported.
        QCoreApplication::sendEvent(&content.composerField(), &in);
        m_mainQueue.advance(0.2);
        QCOMPARE(borrowed, 1);
        QCOMPARE(returned, 0);
        QCoreApplication::sendEvent(&content.composerField(), &out);
        m_mainQueue.advance(0.14);
        QCOMPARE(returned, 0);
        m_mainQueue.advance(0.02);
        QCOMPARE(returned, 1);
    }

    // The panel's Day tab is a real Day view over the controller's stores: it hears their changes
    // (but not its own, which it reloads itself), asks for dictations through the controller and
    // takes their text.
    void dayViewOverTheStores()
    {
        // Without a panel there is no Day view to take the text, and false tells the caller that
        // it was not delivered.
        QVERIFY(!m_controller->deliverDayTranscript(QStringLiteral("lost?"), DayVoiceTarget::journal));
        presentNote(QStringLiteral("note"));
        BubbleDayView* day = m_controller->dayView();
        QVERIFY(day);
        QCOMPARE(day->focusCoordinator, &m_controller->panel()->notesView().focusCoordinator());
        QList<DayVoiceTarget> asked;
        m_controller->onRequestDayVoice = [&](DayVoiceTarget target) { asked << target; };
        QVERIFY(day->onRequestVoice);
        day->onRequestVoice(DayVoiceTarget::plan);
        QCOMPARE(asked, QList<DayVoiceTarget>({DayVoiceTarget::plan}));

        const int reloads = day->reloadCount();
        m_day->addJournalEntry(JournalEntry::make(m_goals->today(), 600, JournalEntry::Kind::note,
            QStringLiteral("from elsewhere"), JournalEntry::Source::typed, m_clock.now()));
        QCOMPARE(day->reloadCount(), reloads + 1);
        day->perform(
            DayAction::logJournal(QStringLiteral("typed"), JournalEntry::Kind::note, JournalEntry::Source::typed));
        // One more reload, not two: the view's own change must not come back to it through the
        // store's notification.
        QCOMPARE(day->reloadCount(), reloads + 2);

        QVERIFY(m_controller->deliverDayTranscript(QStringLiteral(" spoken line "), DayVoiceTarget::journal));
        DayTextField* input = day->journalView()->inputField();
        QCOMPARE(input->text(), QStringLiteral("spoken line"));
        QTest::keyClick(input, Qt::Key_Return);
        // The journal holds the entry from elsewhere, the typed one and this one. Its source is
        // spoken although Return was pressed on the keyboard, because the text came from a
        // transcript.
        QCOMPARE(m_day->journal().size(), 3);
        QCOMPARE(m_day->journal().last().text, QStringLiteral("spoken line"));
        QCOMPARE(m_day->journal().last().source, JournalEntry::Source::spoken);
    }

    // The click that opened the shelf, the second press of a double click included, does not
    // reach it: every note stays as it was. Clicks after that reach the notes.
    void theOpeningClickDoesNotReachTheShelf()
    {
        m_store->setDone(presentNote(QStringLiteral("Call the bakery about Saturday")), true);
        presentNote(QStringLiteral("Buy oat milk"));
        const QList<BubbleNote> before = m_store->notes();

        // Where the panel will stand: the pointer is on the first card when the shelf opens.
        m_controller->setVisible(true);
        m_controller->setCollapsed(false);
        QVERIFY(m_controller->panel());
        const QPoint onFirst
            = m_controller->panel()->findChildren<BubbleCardView*>().first()->mapToGlobal(QPoint(60, 20));
        // The first opening only finds where the first card lands. The panel is then closed and
        // the pointer put there, so the second opening happens right under it; the cards are
        // looked up again because the old ones went with that panel.
        m_controller->setVisible(false);
        QVERIFY(!m_controller->panel());
        QCursor::setPos(onFirst);

        m_controller->setVisible(true);
        m_controller->setCollapsed(false);
        BubblePanel* panel = m_controller->panel();
        QVERIFY(panel);
        const QList<BubbleCardView*> cards = panel->findChildren<BubbleCardView*>();
        QVERIFY(!cards.isEmpty());
        BubbleCardView* card = cards.first();
        QCOMPARE(card->mapToGlobal(QPoint(60, 20)), onFirst);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 20));
        QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(!card->isEditing());
        QCOMPARE(m_store->notes(), before);

        // The guard against the opening click ends on the main queue, so the card ignores clicks
        // until time is advanced.
        m_mainQueue.advance(1);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 20));
        QVERIFY(card->isEditing());
    }

private:
    void openStores()
    {
        // The controller works on the stores by reference, so it goes before they are replaced.
        // The folder stays the same, so new stores read what the old ones saved.
        m_controller.reset();
        m_goals = std::make_unique<DailyGoalsStore>(m_clock, m_folder->path());
        m_day = std::make_unique<DayStore>([] { return 4; }, m_clock, m_mainQueue, m_folder->path());
        m_store = std::make_unique<BubbleNotesStore>(m_clock, m_folder->path());
        m_controller = std::make_unique<BubbleController>(*m_store, *m_goals, *m_day,
            BubbleController::Services {m_clock, m_mainQueue, m_workspace, m_activation, nullptr});
    }

    // Returns the ID of the front note, which is the one just added as long as the text is not
    // blank; blank text is not stored.
    QUuid presentNote(const QString& text)
    {
        m_controller->present(text, std::nullopt, std::nullopt);
        return m_store->notes().first().id;
    }

    // The fakes are declared before the stores and the controller that use them: members are
    // destroyed in reverse order, so the controller goes first and the fakes outlive it.
    ManualClock m_clock;
    ManualMainQueue m_mainQueue;
    FakeWorkspace m_workspace;
    FakeWindowActivation m_activation;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<DailyGoalsStore> m_goals;
    std::unique_ptr<DayStore> m_day;
    std::unique_ptr<BubbleNotesStore> m_store;
    std::unique_ptr<BubbleController> m_controller;
};

QTEST_MAIN(TestBubbleController)
#include "TestBubbleController.moc"
