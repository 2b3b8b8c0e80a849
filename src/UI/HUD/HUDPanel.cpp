#include "UI/HUD/HUDPanel.h"

#include "Platform/Windows/OverlayWindow.h"
#include "UI/HUD/HUDPlacement.h"
#include "UI/HUD/HUDView.h"

#include <QApplication>
#include <QWindow>

#include <cmath>

HUDPanel::HUDPanel(HUDModel& model, PetSignals& signals, Clock& clock)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("hudPanel"));
    // Without a compositor the X server shows a translucent (32-bit) window's new pixels a moment
    // after its new shape, and black where the shape is ahead of them: an opaque window is shaped
    // and painted on the screen itself.
    if (OverlayWindow::compositorRunning())
        setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(HUDPlacement::panelSize.toSize());

    m_view = new HUDView(model, signals, clock, this);
    m_view->setGeometry(rect());
    connect(m_view, &HUDView::stopClicked, this, &HUDPanel::stopClicked);
    connect(m_view, &HUDView::cancelClicked, this, &HUDPanel::cancelClicked);
    connect(m_view, &HUDView::pillFrameChanged, this, &HUDPanel::pillFrameChanged);
    connect(m_view, &HUDView::dragWillBegin, this, &HUDPanel::dragWillBegin);
    connect(m_view, &HUDView::dragEnded, this, &HUDPanel::dragEnded);
    connect(m_view, &HUDView::drawnRegionChanged, this, [this] { applyShapes(); });
    connect(m_view, &HUDView::pillFrameChanged, this, &HUDPanel::refreshShelter);
    // The program's windows coming, going, moving or resizing.
    qApp->installEventFilter(this);
}

HUDPanel::~HUDPanel() = default;

void HUDPanel::showWithoutActivating()
{
    if (!isVisible()) {
        winId();
        if (QWindow* window = windowHandle()) {
            OverlayWindow::showOnAllDesktops(*window);
            OverlayWindow::keepFromFocus(*window);
        }
    }
    show();
    raise();
    applyShapes();
}

void HUDPanel::orderOut()
{
    hide();
}

void HUDPanel::moveTo(QPointF origin)
{
    move(int(std::lround(origin.x())), int(std::lround(origin.y())));
}

void HUDPanel::layoutNow()
{
    m_view->relayout();
}

void HUDPanel::setIgnoresMouse(bool ignores)
{
    if (m_ignoresMouse == ignores)
        return;
    m_ignoresMouse = ignores;
    applyShapes();
}

void HUDPanel::setInteractiveRect(const QRectF& rect)
{
    if (m_interactiveRect == rect)
        return;
    m_interactiveRect = rect;
    applyShapes();
}

QRegion HUDPanel::inputRegion() const
{
    if (m_ignoresMouse || m_view->hidesRestingPill() || m_interactiveRect.width() <= 1
        || m_interactiveRect.height() <= 1)
        return {};
    return QRegion(m_interactiveRect.adjusted(-4, -4, 4, 4).toAlignedRect());
}

void HUDPanel::applyShapes()
{
    QWindow* window = windowHandle();
    if (!window || !OverlayWindow::isAvailable())
        return;
    OverlayWindow::setInputRegion(*window, inputRegion());
    // Without a compositor (or in a window made opaque for want of one) transparent pixels are
    // black: draw only what the pill covers.
    const bool blends = testAttribute(Qt::WA_TranslucentBackground) && OverlayWindow::compositorRunning();
    m_view->setBlends(blends);
    if (blends)
        OverlayWindow::setBoundingRegion(*window, std::nullopt);
    else
        OverlayWindow::setBoundingRegion(*window, m_view->drawnRegion());
}

void HUDPanel::refreshShelter()
{
    const QRect pill = m_view->currentLayout().pill.translated(pos()).toAlignedRect();
    bool covered = false;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        // Floating panels, toasts and popups are not pages of text the pill could strike through.
        if (window == this || !window->isVisible() || window->isMinimized()
            || (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet))
            continue;
        covered = covered || window->frameGeometry().intersects(pill);
    }
    m_view->setSheltered(covered);
}

bool HUDPanel::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            refreshShelter();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void HUDPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    refreshShelter();
    Q_EMIT moved();
}

void HUDPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyShapes();
}
