/*
 * Hosts the notes content in a frameless-style floating window and passes the content's callbacks
 * on to the panel's owner. When an editor gains focus, `borrowKeyboard` notes the application in
 * front and the active window, then activates the panel; `returnKeyboard` undoes this when the
 * focus goes. The noted application travels with composed notes as their source. Size wishes from
 * the content go through `resizeTo`, which keeps the window on its screen, and an application-wide
 * event filter drops stray clicks just after showing.
 */
#include "UI/Bubble/BubblePanel.h"

#include "Platform/Foundation/MainQueue.h"
#include "Platform/Windows/WindowActivation.h"
#include "Platform/Windows/Workspace.h"
#include "UI/Bubble/BubblePanelContentView.h"
#include "UI/Bubble/BubblePlacement.h"
#include "UI/Bubble/BubbleWindowFlags.h"
#include "UI/Kit/OverlayShape.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWindow>

#include <unistd.h>

BubblePanel::BubblePanel(BubbleNotesStore& store, MainQueue& mainQueue, Workspace& workspace,
    WindowActivation& activation, const BubblePanelContentView::DayViewFactory& dayViewFactory,
    const BubblePanelContentView::AppIconLookup& appIcon)
    : QWidget(nullptr, BubbleWindowFlags::floating(false))
    , m_mainQueue(mainQueue)
    , m_workspace(workspace)
    , m_activation(activation)
{
    setObjectName(QStringLiteral("bubblePanel"));
    BubbleWindowFlags::prepare(*this);
    OverlayShape::attach(*this, 16);
    m_notesView = new BubblePanelContentView(store, mainQueue, this, dayViewFactory, BubblePanelTab::notes, appIcon);
    m_notesView->onEmpty = [this] {
        if (onEmpty)
            onEmpty();
    };
    m_notesView->onNoteComposed = [this](const QString& text) {
        if (!onNoteComposed)
            return;
        if (m_composerSource)
            onNoteComposed(text, m_composerSource->bundleID, m_composerSource->name);
        else
            onNoteComposed(text, std::nullopt, std::nullopt);
    };
    m_notesView->onImagesComposed = [this](const QList<QByteArray>& images, const QString& text) {
        if (!onImagesComposed)
            return;
        if (m_composerSource)
            onImagesComposed(images, text, m_composerSource->bundleID, m_composerSource->name);
        else
            onImagesComposed(images, text, std::nullopt, std::nullopt);
    };
    m_notesView->onRequestDayVoice = [this](DayVoiceTarget target) {
        if (onRequestDayVoice)
            onRequestDayVoice(target);
    };
    m_notesView->onRequestSettings = [this] {
        if (onRequestSettings)
            onRequestSettings();
    };
    m_notesView->onCloseRequested = [this] {
        if (onCloseRequested)
            onCloseRequested();
    };
    m_notesView->onCollapsedChange = [this](bool collapsed) {
        if (onCollapsedChange)
            onCollapsedChange(collapsed);
    };
    m_notesView->onComposerFocusChange = [this](bool focused) {
        if (focused)
            borrowKeyboard();
        else
            returnKeyboard();
    };
    m_notesView->onPreferredSizeChange = [this](QSize size) { resizeTo(size); };
    m_notesView->onCardDragEnded = [this](BubbleCardView& card, QPoint point, bool accepted) {
        if (onCardDragEnded)
            onCardDragEnded(card, point, accepted);
    };
    // The content view was built before `onPreferredSizeChange` was set, so the panel has to fetch
    // its first size itself.
    resize(m_notesView->preferredSize());
    // Installed on the application because mouse events go to the child widgets, not to the panel;
    // `eventFilter` picks out those in this window.
    qApp->installEventFilter(this);
}

BubblePanel::~BubblePanel()
{
    // The pending callback captures `this` and must not run after the panel is gone.
    m_clickGuard.cancel();
}

void BubblePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_takesClicks = false;
    m_openedAt = QCursor::pos();
    // Showing again within the interval restarts the wait, so an earlier timer can't end the new
    // one early. The interval is in milliseconds and `after` gets seconds: 400 becomes 0.4.
    m_clickGuard.cancel();
    m_clickGuard = m_mainQueue.after(
        QGuiApplication::styleHints()->mouseDoubleClickInterval() / 1000.0, [this] { m_takesClicks = true; });
}

bool BubblePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_takesClicks && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            // Measured as |dx| + |dy| from the pointer's place at show time: 3 px across and 2 px
            // down count as 5. Clicks farther away get through at once, even during the wait.
            if ((at - m_openedAt).manhattanLength() <= QGuiApplication::styleHints()->mouseDoubleClickDistance())
                return true;
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives nothing when no application is in front, when it has no desktop id, or when it is this
// process, so notes never name this process as their source. A missing name falls back to the id.
std::optional<BubblePanel::Source> BubblePanel::frontmostSource() const
{
    const std::optional<ApplicationInfo> front = m_workspace.frontmostApplication();
    if (!front || !front->desktopId)
        return std::nullopt;
    if (front->pid && *front->pid == qint64(getpid()))
        return std::nullopt;
    return Source {*front->desktopId, front->name.value_or(*front->desktopId)};
}

void BubblePanel::setAcceptsFocus(bool accepts)
{
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowDoesNotAcceptFocus, !accepts);
}

void BubblePanel::borrowKeyboard()
{
    // Read before the panel is activated; afterwards this process would be the one in front and
    // the source would be lost.
    m_composerSource = frontmostSource();
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        const std::optional<quint64> active = m_activation.activeWindow();
        // The panel's own window is not remembered, as handing the keyboard back to it would be
        // pointless. While this application is already active, nothing new is remembered at all.
        if (active && (!windowHandle() || *active != quint64(winId())))
            m_windowToRestore = active;
    }
    // The flag has to go before the activation, since a window that refuses focus can't take the
    // keyboard.
    setAcceptsFocus(true);
    raise();
    activateWindow();
    // Qt's request may not have taken effect yet, or not at all; the platform's own activation is
    // then tried too.
    if (!isActiveWindow())
        m_activation.activate(quint64(winId()));
}

void BubblePanel::returnKeyboard()
{
    m_composerSource.reset();
    const std::optional<quint64> window = m_windowToRestore;
    // Cleared before use, so a second call without a new borrow activates nothing.
    m_windowToRestore.reset();
    // The user may have clicked into another window meanwhile; then that one keeps the keyboard.
    const bool panelHasKeyboard = isActiveWindow()
        || (m_activation.activeWindow() && windowHandle() && *m_activation.activeWindow() == quint64(winId()));
    if (window && panelHasKeyboard)
        m_activation.activate(*window);
    setAcceptsFocus(false);
}

void BubblePanel::resizeTo(QSize size)
{
    if (size == this->size())
        return;
    // The top left corner stays put while the size changes, then is clamped, because a window that
    // grew near the screen's edge could reach beyond it.
    const QPoint topLeft = pos();
    resize(size);
    moveClamped(topLeft);
}

void BubblePanel::moveClamped(QPoint point)
{
    const std::optional<QRect> area = BubblePlacement::areaForCentre(point, size(), screen());
    // With no area found for the window's centre, the point is used as it is.
    move(area ? BubblePlacement::clamp(point, size(), *area) : point);
}

void BubblePanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Q_EMIT moved();
}

void BubblePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_notesView->setGeometry(rect());
}
