#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Platform/Events/PointerInjectorX11.h"
#include "Platform/Events/XTestDisplay.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/QtMainQueue.h"
#include "Platform/Windows/WindowActivationX11.h"
#include "Platform/Windows/WindowStackingX11.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Bubble/BubblePanelContentView.h"
#include "UI/Bubble/NoteDragOut.h"
#include "support/DesktopPasteStack.h"
#include "support/DesktopTestMain.h"
#include "support/PasteTargetProcess.h"
#include "support/Screenshots.h"

#include <QBuffer>
#include <QDrag>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

// Pointer steps that go on from inside a drag's own event loop, where the test's code cannot
// run: each step acts once its readiness holds, checked as the event loop turns. A step that
// never gets ready makes the script give up (which must end the drag), so the test fails
// instead of hanging in the drag.
class PointerScript : public QObject
{
public:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    static constexpr int patiencePolls = 2000;

    PointerScript(QList<Step> steps, std::function<void()> giveUp)
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this, giveUp] {
            if (m_steps.at(m_next).ready()) {
                m_steps.at(m_next).act();
                ++m_next;
                m_polls = 0;
            } else if (++m_polls == patiencePolls) {
                m_stuckAt = m_next;
                m_next = m_steps.size();
                giveUp();
            }
            if (m_next == m_steps.size())
                m_timer.stop();
        });
        m_timer.start(10);
    }

    bool isDone() const { return m_next == m_steps.size(); }
    // The step that never got ready, or -1.
    qsizetype stuckAt() const { return m_stuckAt; }

private:
    QList<Step> m_steps;
    qsizetype m_next = 0;
    qsizetype m_stuckAt = -1;
    int m_polls = 0;
    QTimer m_timer;
};

} // namespace

class TestBubbleDesktop : public QObject
{
    Q_OBJECT

private:
    // The target's field centre, in logical pixels (the screens here are not scaled).
    QPoint fieldCentre()
    {
        const QStringList parts = m_target.ask(QStringLiteral("where field")).split(QLatin1Char(' '));
        return parts.size() == 2 ? QPoint(parts.at(0).toInt(), parts.at(1).toInt()) : QPoint();
    }

    void pointer(QPoint point, std::optional<bool> press = std::nullopt)
    {
        Display* display = m_display.get();
        XTestFakeMotionEvent(display, -1, point.x(), point.y(), CurrentTime);
        if (press)
            XTestFakeButtonEvent(display, 1, *press ? True : False, CurrentTime);
        XSync(display, False);
    }

    // Presses on the card, drags it out of the panel as a person would and lets go over
    // `target`. With `fieldTakesDrops`, it lets go only once this program's drag has the field's
    // answer: the drag sends a position only after the answer to the last one and only when the
    // pointer moves, so the hand trembles by a pixel until the field has seen two positions.
    void dragCard(BubbleCardView& card, QPoint target, bool fieldTakesDrops)
    {
        const QPoint from = card.mapToGlobal(card.rect().center());
        QPointer<BubbleCardView> watched(&card);
        // Asks the target, without waiting, how many drag positions reached its field.
        auto asking = std::make_shared<bool>(false);
        auto positions = std::make_shared<int>(0);
        auto fieldPositions = [this, asking, positions] {
            if (*asking && m_target.process().canReadLine()) {
                *positions = QString::fromUtf8(m_target.process().readLine()).trimmed().toInt();
                *asking = false;
            }
            if (!*asking) {
                m_target.process().write("dragmoves\n");
                *asking = true;
            }
            return *positions;
        };
        const auto always = [] { return true; };
        QList<PointerScript::Step> steps {
            {always, [this, from] { pointer(from); }},
            {always, [this, from] { pointer(from, true); }},
            {[] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); },
                [this, from] { pointer(from + QPoint(-8, 0)); }},
            {[watched] { return watched && watched->isDragging(); }, [this, from] { pointer(from + QPoint(-60, 10)); }},
        };
        // Through the desktop in steps, so that the drag sees the pointer on its way.
        for (int step = 1; step <= 8; ++step) {
            const QPoint along = from + (target - from) * step / 8;
            steps.append({always, [this, along] { pointer(along); }});
        }
        if (fieldTakesDrops) {
            auto trembled = std::make_shared<bool>(false);
            steps.append({[this, fieldPositions, trembled, target] {
                              if (fieldPositions() >= 2)
                                  return true;
                              *trembled = !*trembled;
                              pointer(target + QPoint(*trembled ? 1 : 0, 0));
                              return false;
                          },
                [this, target] { pointer(target); }});
        }
        steps.append({[target] { return QCursor::pos() == target; }, [this, target] { pointer(target, false); }});
        PointerScript script(steps, [this, target] { pointer(target, false); });
        QTRY_VERIFY_WITH_TIMEOUT(script.isDone(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!watched || !watched->isDragging(), 20000);
        // An answer still on its way must not be taken for the next question's.
        if (*asking) {
            QTRY_VERIFY_WITH_TIMEOUT(m_target.process().canReadLine(), 10000);
            m_target.process().readLine();
        }
        QCOMPARE(script.stuckAt(), -1);
    }

    void openShelf()
    {
        m_controller.reset();
        m_store = std::make_unique<BubbleNotesStore>(Clock::system(), m_folder.path());
        m_controller = std::make_unique<BubbleController>(*m_store, *m_goals, *m_day,
            BubbleController::Services {
                Clock::system(), *m_mainQueue, m_paste->workspace, *m_activation, m_dragOut.get()});
    }

    void saveScreenshot(const QString& name)
    {
        if (Screenshots::wanted())
            Screenshots::save(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
    }

    QTemporaryDir m_folder;
    PasteTargetProcess m_target {QStringLiteral(MIRVANE_PASTE_TARGET_APP)};
    XTestDisplay m_display;
    std::unique_ptr<QtMainQueue> m_mainQueue;
    std::unique_ptr<DesktopPasteStack> m_paste;
    std::unique_ptr<WindowActivationX11> m_activation;
    std::unique_ptr<PointerInjectorX11> m_pointer;
    std::unique_ptr<WindowStackingX11> m_stacking;
    std::unique_ptr<NoteDragOut> m_dragOut;
    std::unique_ptr<DailyGoalsStore> m_goals;
    std::unique_ptr<DayStore> m_day;
    std::unique_ptr<BubbleNotesStore> m_store;
    std::unique_ptr<BubbleController> m_controller;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_display.hasXTest());
        m_mainQueue = std::make_unique<QtMainQueue>();
        m_paste = std::make_unique<DesktopPasteStack>(*m_mainQueue);
        QVERIFY(m_paste->isAvailable());
        m_activation = std::make_unique<WindowActivationX11>();
        QVERIFY(m_activation->isAvailable());
        m_pointer = std::make_unique<PointerInjectorX11>();
        QVERIFY(m_pointer->isAvailable());
        m_stacking = std::make_unique<WindowStackingX11>();
        m_dragOut = std::make_unique<NoteDragOut>(NoteDragOut::Services {m_paste->focus, m_paste->inserter,
            m_paste->pasteboard, m_paste->keys, *m_pointer, *m_stacking, *m_mainQueue, m_paste->tasks});
        m_goals = std::make_unique<DailyGoalsStore>(Clock::system(), m_folder.path());
        m_day = std::make_unique<DayStore>([] { return 4; }, Clock::system(), *m_mainQueue, m_folder.path());

        QVERIFY(m_target.start());
        QTRY_VERIFY_WITH_TIMEOUT(
            m_paste->workspace.frontmostApplication().value_or(ApplicationInfo {}).pid == m_target.pid(), 10000);
    }

    void cleanupTestCase()
    {
        m_controller.reset();
        m_paste->tasks.shutdown();
        m_target.stop();
    }

    // Showing the shelf leaves the keyboard with the application in front.
    void shelfShowsWithoutTakingFocus()
    {
        const std::optional<quint64> active = m_activation->activeWindow();
        QVERIFY(active);
        openShelf();
        m_controller->present(QStringLiteral("Call the bakery about Saturday"), std::nullopt, std::nullopt);
        m_controller->present(QStringLiteral("Draft for the team: the release moves to Thursday, notes follow"),
            std::nullopt, std::nullopt);
        m_controller->present(QStringLiteral("Buy oat milk"), std::nullopt, std::nullopt);
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->ballPanel()));
        QTest::qWait(200);
        QCOMPARE(m_activation->activeWindow(), active);
        saveScreenshot(QStringLiteral("bubble-panel"));
        m_controller->setCollapsed(true);
        QTRY_VERIFY(!m_controller->panel());
        saveScreenshot(QStringLiteral("bubble-ball"));
        m_controller->setCollapsed(false);
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        QCOMPARE(m_activation->activeWindow(), active);
    }

    // Dragging the header moves the panel through the window manager; the place is kept.
    void headerDragMovesAndPersists()
    {
        BubblePanel* panel = m_controller->panel();
        QVERIFY(panel);
        const QPoint before = panel->pos();
        const QPoint grab = before + QPoint(panel->width() / 2, 20);
        pointer(grab, true);
        for (int step = 1; step <= 10; ++step) {
            pointer(grab + QPoint(-20 * step, 15 * step));
            QTest::qWait(20);
        }
        pointer(grab + QPoint(-200, 150), false);
        QTRY_VERIFY_WITH_TIMEOUT(panel->pos() != before, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_store->panelTopLeft()->toPoint(), panel->pos(), 10000);
        const QPoint moved = panel->pos();
        openShelf();
        m_controller->syncToStore();
        QVERIFY(QTest::qWaitForWindowExposed(m_controller->panel()));
        QCOMPARE(m_controller->panel()->pos(), moved);
        saveScreenshot(QStringLiteral("bubble-panel-moved-and-reopened"));
    }

    // The composer borrows the keyboard and gives it back to the window that had it.
    void keyboardBorrowedAndReturned()
    {
        const std::optional<quint64> active = m_activation->activeWindow();
        QVERIFY(active);
        BubblePanel* panel = m_controller->panel();
        QLineEdit& composer = panel->notesView().composerField();
        pointer(composer.mapToGlobal(QPoint(composer.width() / 2, composer.height() / 2)), true);
        pointer(composer.mapToGlobal(QPoint(composer.width() / 2, composer.height() / 2)), false);
        QTRY_VERIFY_WITH_TIMEOUT(composer.hasFocus(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_activation->activeWindow(), std::optional<quint64>(panel->winId()), 10000);
        QTest::keyClicks(&composer, QStringLiteral("typed here"));
        QTest::keyClick(&composer, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_store->notes().first().text, QStringLiteral("typed here"), 10000);
        composer.clearFocus();
        QTRY_COMPARE_WITH_TIMEOUT(m_activation->activeWindow(), active, 10000);
    }

    // A text card dragged onto another program's field arrives there, by the drop itself when
    // the field takes dropped text, else by a click and a paste; either way the note is used up.
    void textCardDraggedIntoAnotherProgram_data()
    {
        QTest::addColumn<bool>("fieldTakesDrops");
        QTest::newRow("field takes the drop") << true;
        QTest::newRow("field refuses the drop") << false;
    }

    void textCardDraggedIntoAnotherProgram()
    {
        QFETCH(bool, fieldTakesDrops);
        QCOMPARE(m_target.ask(QStringLiteral("field |0")), QStringLiteral("ok"));
        QCOMPARE(m_target.ask(fieldTakesDrops ? QStringLiteral("drops on") : QStringLiteral("drops off")),
            QStringLiteral("ok"));
        const QString text = QStringLiteral("Dragged note %1").arg(QTest::currentDataTag());
        m_controller->present(text, std::nullopt, std::nullopt);
        BubbleCardView* card = m_controller->panel()->notesView().cards().first();
        QCOMPARE(card->transcript(), text);
        const QUuid id = card->noteID();
        dragCard(*card, fieldCentre(), fieldTakesDrops);
        QTRY_COMPARE_WITH_TIMEOUT(m_target.ask(QStringLiteral("text")), text, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(m_store->notes().begin(), m_store->notes().end(),
                                     [&](const BubbleNote& note) { return note.id == id; }),
            10000);
        // The paste of a refused drop came from the clipboard; the dropped text came alone.
        QCOMPARE(m_target.ask(QStringLiteral("pasted")).isEmpty(), fieldTakesDrops);
        QCOMPARE(m_target.ask(QStringLiteral("text")), text);
    }

    // A card dropped on the bare desktop stays on the shelf.
    void cardDroppedOnTheDesktopStays()
    {
        BubbleCardView* card = m_controller->panel()->notesView().cards().first();
        const QUuid id = card->noteID();
        const QRect desktop = QGuiApplication::primaryScreen()->geometry();
        LogCapture log;
        dragCard(*card, QPoint(desktop.center().x(), desktop.bottom() - 40), false);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("with no editable field under it — keeping note")), 10000);
        QVERIFY(std::any_of(
            m_store->notes().begin(), m_store->notes().end(), [&](const BubbleNote& note) { return note.id == id; }));
    }

    // An image card puts the image on the clipboard for the paste and the old content back.
    void imageCardKeepsTheClipboard()
    {
        QCOMPARE(m_target.ask(QStringLiteral("copy before")), QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(
            m_paste->pasteboard.string(), std::optional<QString>(QStringLiteral("before")), 10000);
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        m_controller->addImageNotes({png}, QString(), std::nullopt, std::nullopt);
        BubbleCardView* card = m_controller->panel()->notesView().cards().first();
        QVERIFY(card->hasImage());
        QCOMPARE(m_target.ask(QStringLiteral("field |0")), QStringLiteral("ok"));
        QCOMPARE(m_target.ask(QStringLiteral("drops on")), QStringLiteral("ok"));
        dragCard(*card, fieldCentre(), false);
        // The field got the paste key while the image was on the clipboard.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_target.ask(QStringLiteral("pasted")).split(QLatin1Char(',')).contains(QStringLiteral("image/png")),
            10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_target.ask(QStringLiteral("clipboard")), QStringLiteral("before"), 10000);
        QVERIFY(m_store->notes().first().imageFileName.has_value());
    }
};

MIRVANE_DESKTOP_TEST_MAIN(TestBubbleDesktop)
#include "TestBubbleDesktop.moc"
