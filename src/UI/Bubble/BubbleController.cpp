/*
 * Keeps the notes panel and the ball on screen in step with the notes store, which holds the
 * visible and collapsed flags and the saved positions. New notes go into the store first and then
 * onto the open panel as cards, while store signals refresh the badge, the count and the Day view.
 * Public calls set the flags and then open or close the two windows through showBall,
 * showSavedNotes, closePanel and closeBall. Both windows are held by pointers that may be null, so
 * nearly every path checks them before use.
 */
#include "UI/Bubble/BubbleController.h"

#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleBallView.h"
#include "UI/Bubble/BubbleCardView.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Bubble/BubblePanelContentView.h"
#include "UI/Bubble/BubblePlacement.h"
#include "UI/Bubble/NoteDragOut.h"
#include "UI/Day/BubbleDayView.h"

#include <QGuiApplication>
#include <QScreen>

BubbleController::BubbleController(
    BubbleNotesStore& store, DailyGoalsStore& goalsStore, DayStore& dayStore, Services services, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_goalsStore(goalsStore)
    , m_dayStore(dayStore)
    , m_services(services)
{
    // Positions from a file written with a bottom-left origin become top-left ones, once.
    if (m_store.hasLegacyGeometry()) {
        // The flip needs the height of a real screen, so without a primary screen the positions
        // are left as they are.
        if (QScreen* primary = QGuiApplication::primaryScreen())
            m_store.translateLegacyGeometry(primary->geometry().height());
    }
    connect(&m_store, &BubbleNotesStore::layoutDidChange, this, [this] {
        if (m_panel)
            m_panel->notesView().applyLayoutChange();
        if (m_ballPanel)
            m_ballPanel->refreshBadge();
        // This comes last because it closes the two windows refreshed above. With no notes and no
        // Day tab, setVisible records the shelf as hidden.
        if (!canFloatWithoutNotes() && m_store.notes().isEmpty())
            setVisible(false);
    });
    connect(&m_goalsStore, &DailyGoalsStore::didChange, this, &BubbleController::dayStoresChanged);
    connect(&m_dayStore, &DayStore::didChange, this, &BubbleController::dayStoresChanged);
    connect(&m_store, &BubbleNotesStore::notesChanged, this, [this] {
        if (!m_ballPanel)
            return;
        m_ballPanel->ball().setCount(int(m_store.notes().size()));
        m_ballPanel->ball().refresh();
    });
}

BubbleController::~BubbleController()
{
    closePanel();
    closeBall();
}

BubblePanel* BubbleController::panel() const
{
    return m_panel;
}

BubbleBallPanel* BubbleController::ballPanel() const
{
    return m_ballPanel;
}

// The plugin has to be both available and switched on in the store; one alone does not keep an
// empty shelf open.
bool BubbleController::canFloatWithoutNotes() const
{
    return NotesPlugins::isAvailable(NotesPlugin::day) && m_store.plugins().enabled.contains(NotesPlugin::day);
}

// A transcript the store turns down changes nothing on screen. Otherwise the shelf becomes visible
// and the ball appears, but a collapsed panel stays collapsed. An open panel gets one new card
// instead of being rebuilt, and the ball is raised after it so that it stays on top.
void BubbleController::present(
    const QString& transcript, const std::optional<QString>& appBundleID, const std::optional<QString>& appName)
{
    const auto note = m_store.addNote(transcript, appBundleID, appName);
    if (!note)
        return;
    m_store.setPanelVisible(true);
    showBall();
    if (m_panel) {
        addCardAtTop(note->id);
        m_panel->show();
        m_panel->raise();
        if (m_ballPanel)
            m_ballPanel->raise();
    } else if (!m_store.isPanelCollapsed()) {
        showSavedNotes();
    }
}

// Looks the note up in the store by id, so the note must be stored before this is called; an
// unknown id does nothing. The notes tab is selected first so that the new card is in view.
void BubbleController::addCardAtTop(const QUuid& id)
{
    if (!m_panel)
        return;
    for (const BubbleNote& note : m_store.notes()) {
        if (note.id == id) {
            m_panel->notesView().setTab(BubblePanelContentView::Tab::notes);
            m_panel->notesView().addCard(note, true);
            m_panel->notesView().scrollToTop();
            return;
        }
    }
}

// Showing is a request that can be refused: with no notes and no Day tab, true is stored as false
// and both windows close. syncToStore calls back here only in that same empty case, and with
// false, so the two cannot loop.
void BubbleController::setVisible(bool visible)
{
    if (!m_store.notes().isEmpty() || canFloatWithoutNotes()) {
        m_store.setPanelVisible(visible);
        if (visible) {
            syncToStore();
            return;
        }
    } else {
        m_store.setPanelVisible(false);
    }
    closePanel();
    closeBall();
}

void BubbleController::show()
{
    setVisible(true);
    // The flag is read back because setVisible may just have refused; an empty shelf must not be
    // expanded.
    if (m_store.isPanelVisible() && m_store.isPanelCollapsed())
        setCollapsed(false);
}

// The flag is stored even while the shelf is hidden, but the panel opens only when the shelf is
// visible. Collapsing closes the panel and leaves the ball, which is raised again because a newly
// shown panel could cover it.
void BubbleController::setCollapsed(bool collapsed)
{
    m_store.setPanelCollapsed(collapsed);
    if (!collapsed && m_store.isPanelVisible())
        showSavedNotes();
    else if (collapsed)
        closePanel();
    if (m_ballPanel) {
        m_ballPanel->refreshBadge();
        m_ballPanel->raise();
    }
}

// Brings the windows in line with the collapsed flag. The visible flag is not consulted here, so
// the caller decides whether the shelf should be up at all.
void BubbleController::syncToStore()
{
    // A shelf left visible without notes would show a ball that opens nothing.
    if (m_store.notes().isEmpty() && !canFloatWithoutNotes()) {
        setVisible(false);
        return;
    }
    showBall();
    if (m_store.isPanelCollapsed())
        closePanel();
    else
        showSavedNotes();
    if (m_ballPanel) {
        m_ballPanel->refreshBadge();
        m_ballPanel->raise();
    }
}

void BubbleController::removeNote(const QUuid& id)
{
    m_store.remove(id);
    if (m_panel) {
        for (BubbleCardView* card : m_panel->notesView().cards()) {
            if (card->noteID() == id) {
                // The loop stops right after the removal, because the list it walks may have
                // changed.
                m_panel->notesView().remove(card, false);
                break;
            }
        }
    }
    if (!m_store.notes().isEmpty())
        return;
    // A note being written keeps the panel open even when the last stored one goes; closing now
    // would take the composer away.
    if (m_panel && m_panel->notesView().isComposing())
        return;
    if (!canFloatWithoutNotes()) {
        m_store.setPanelVisible(false);
        closePanel();
        closeBall();
    }
}

// Unlike removeNote, this closes both windows even when the Day tab could keep an empty shelf
// open.
void BubbleController::reset()
{
    m_store.removeAll();
    m_store.setPanelVisible(false);
    closePanel();
    closeBall();
}

void BubbleController::addImageNotes(const QList<QByteArray>& images, const QString& text,
    const std::optional<QString>& appBundleID, const std::optional<QString>& appName)
{
    // Runs backwards because each card goes on top. For images A, B, C the order of adding is C,
    // B, A, so A ends up first and carries the text at position 0. An image the store turns down
    // gets no card.
    for (qsizetype position = images.size() - 1; position >= 0; --position) {
        const auto note
            = m_store.addImageNote(images.at(position), position == 0 ? text : QString(), appBundleID, appName);
        if (note)
            addCardAtTop(note->id);
    }
}

void BubbleController::showBall()
{
    if (m_ballPanel) {
        m_ballPanel->raise();
        return;
    }
    auto* ball = new BubbleBallPanel(m_store, m_goalsStore, m_dayStore, m_services.clock);
    ball->ball().onToggle = [this] { setCollapsed(!m_store.isPanelCollapsed()); };
    positionBall(*ball);
    m_ballPanel = ball;
    ball->show();
    ball->refreshBadge();
    // Connected after placing and showing the ball, so that its first placement is not saved as a
    // position the user chose.
    connect(ball, &BubbleBallPanel::moved, this, [this] {
        if (m_ballPanel)
            m_store.setBallTopLeft(QPointF(m_ballPanel->pos()));
    });
}

// An open panel is only raised, never rebuilt. A new one gets its callbacks and position before it
// is shown, and m_panel is still null while its constructor runs, so dayView returns null during
// that time.
void BubbleController::showSavedNotes()
{
    if (m_panel) {
        m_panel->raise();
        return;
    }
    if (m_store.notes().isEmpty() && !canFloatWithoutNotes())
        return;
    auto* panel = new BubblePanel(
        m_store, m_services.mainQueue, m_services.workspace, m_services.activation,
        [this](QWidget* parent) { return makeDayView(parent); }, m_services.appIcon);
    QPointer<BubblePanel> weakPanel(panel);
    // A closed panel lives on until the event loop deletes it and could still report that it is
    // empty. The comparison with m_panel keeps such a late call from closing a newer panel.
    panel->onEmpty = [this, weakPanel] {
        if (!weakPanel || weakPanel != m_panel)
            return;
        m_store.setPanelVisible(false);
        closePanel();
        closeBall();
    };
    panel->onNoteComposed
        = [this](const QString& text, const std::optional<QString>& bundleID, const std::optional<QString>& name) {
              if (const auto note = m_store.addNote(text, bundleID, name))
                  addCardAtTop(note->id);
          };
    panel->onImagesComposed
        = [this](const QList<QByteArray>& images, const QString& text, const std::optional<QString>& bundleID,
              const std::optional<QString>& name) { addImageNotes(images, text, bundleID, name); };
    panel->onRequestDayVoice = [this](DayVoiceTarget target) {
        if (onRequestDayVoice)
            onRequestDayVoice(target);
    };
    panel->onRequestSettings = [this] {
        if (onRequestSettings)
            onRequestSettings();
    };
    panel->onCloseRequested = [this] { setVisible(false); };
    panel->onCollapsedChange = [this](bool collapsed) { setCollapsed(collapsed); };
    panel->onCardDragEnded
        = [this](BubbleCardView& card, QPoint point, bool accepted) { cardDragEnded(card, point, accepted); };
    positionNotes(*panel);
    m_panel = panel;
    panel->show();
    // Listens only once the panel is placed and shown, as with the ball, so the default position
    // is not stored.
    connect(panel, &BubblePanel::moved, this, [this] {
        if (m_panel)
            m_store.setPanelTopLeft(QPointF(m_panel->pos()));
    });
}

QWidget* BubbleController::makeDayView(QWidget* parent)
{
    auto* view = new BubbleDayView(m_dayStore, m_goalsStore, m_services.clock, m_services.mainQueue, parent);
    // The factory runs while the panel's content is built, so the content is the parent and owns the view.
    if (auto* content = qobject_cast<BubblePanelContentView*>(parent)) {
        view->focusCoordinator = &content->focusCoordinator();
        view->propagateFocusCoordinator();
        // The content's callbacks are looked up at the moment of use, since they may be set after
        // this view is built.
        view->onRequestSettings = [content] {
            if (content->onRequestSettings)
                content->onRequestSettings();
        };
        view->onRequestVoice = [content](DayVoiceTarget target) {
            if (content->onRequestDayVoice)
                content->onRequestDayVoice(target);
        };
        content->onDayTabShown = [weakView = QPointer<BubbleDayView>(view)] {
            if (weakView)
                weakView->reload();
        };
    }
    return view;
}

// Null without a panel, and also when the panel's day widget is of another type.
BubbleDayView* BubbleController::dayView() const
{
    return m_panel ? qobject_cast<BubbleDayView*>(&m_panel->notesView().dayView()) : nullptr;
}

void BubbleController::dayStoresChanged()
{
    // With no panel open there is nothing to refresh; the next panel builds a new Day view.
    BubbleDayView* view = dayView();
    if (!view)
        return;
    // The view reloads once at the end of its own change.
    if (!view->isApplyingLocalChange())
        view->reload();
}

void BubbleController::setDayVoiceListening(std::optional<DayVoiceTarget> target)
{
    if (BubbleDayView* view = dayView())
        view->setVoiceListening(target);
}

bool BubbleController::deliverDayTranscript(const QString& text, DayVoiceTarget target)
{
    BubbleDayView* view = dayView();
    if (!view)
        return false;
    // m_panel cannot be null here, since dayView found a view in it. The tab is switched first so
    // that the user sees where the text lands.
    m_panel->notesView().setTab(BubblePanelContentView::Tab::day);
    view->deliverVoiceTranscript(text, target);
    return true;
}

void BubbleController::cardDragEnded(BubbleCardView& card, QPoint point, bool accepted)
{
    if (!m_services.dragOut)
        return;
    // The callback may run after the card has been deleted, so it holds the card weakly and then
    // does nothing.
    QPointer<BubbleCardView> weakCard(&card);
    m_services.dragOut->dropEnded(card.note(), card.noteImageData(), point, accepted, [weakCard] {
        if (weakCard && weakCard->onConsumed)
            weakCard->onConsumed();
    });
}

// A saved position is clamped into the available area of the active screen. Otherwise the panel
// goes to the top right: on a 1920 wide area at the origin, a 340 wide panel lands at x = 1920 -
// 340 - 40 = 1540, y = 70.
void BubbleController::positionNotes(BubblePanel& panel)
{
    QScreen* screen = BubblePlacement::activeScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = panel.size();
    if (const auto topLeft = m_store.panelTopLeft()) {
        panel.move(BubblePlacement::clamp(topLeft->toPoint(), size, area));
        return;
    }
    panel.move(area.x() + area.width() - size.width() - panelMarginRight, area.y() + panelMarginTop);
}

void BubbleController::positionBall(BubbleBallPanel& ball)
{
    QScreen* screen = BubblePlacement::activeScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = ball.size();
    // Right edge, vertically centred: in a 1920 by 1040 area at the origin, a 60 by 60 ball gets x
    // = 1920 - 60 - 16 = 1844 and y = 520 - 30 = 490. A saved position replaces this, and both are
    // clamped.
    QPoint origin(area.x() + area.width() - size.width() - ballMarginRight,
        int(area.y() + area.height() / 2.0 - size.height() * 0.5));
    if (const auto topLeft = m_store.ballTopLeft())
        origin = topLeft->toPoint();
    ball.move(BubblePlacement::clamp(origin, size, area));
}

// Starts from where the windows are now, not from the saved positions. The ball is raised last to
// stay above the panel.
void BubbleController::handleScreensChanged()
{
    QScreen* screen = BubblePlacement::activeScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    if (m_panel) {
        m_panel->move(BubblePlacement::clamp(m_panel->pos(), m_panel->size(), area));
        m_panel->raise();
    }
    if (m_ballPanel) {
        m_ballPanel->move(BubblePlacement::clamp(m_ballPanel->pos(), m_ballPanel->size(), area));
        m_ballPanel->raise();
    }
}

// The panel's own callbacks can lead here, so it is deleted later rather than under its running
// code. m_panel is cleared first, which makes a nested call return at once and lets a new panel
// open before the old one is gone.
void BubbleController::closePanel()
{
    if (!m_panel)
        return;
    BubblePanel* panel = m_panel;
    m_panel = nullptr;
    panel->disconnect(this);
    panel->hide();
    panel->deleteLater();
}

// Follows the same order as closePanel, and for the same reason: the ball's toggle or a store
// signal may still be running.
void BubbleController::closeBall()
{
    if (!m_ballPanel)
        return;
    BubbleBallPanel* ball = m_ballPanel;
    m_ballPanel = nullptr;
    ball->disconnect(this);
    ball->hide();
    ball->deleteLater();
}
