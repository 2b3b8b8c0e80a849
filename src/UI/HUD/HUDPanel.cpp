#include "UI/HUD/HUDPanel.h"

#include "Platform/Windows/OverlayWindow.h"
#include "UI/HUD/HUDPlacement.h"
#include "UI/HUD/HUDView.h"

#include <QWindow>

#include <cmath>

HUDPanel::HUDPanel(HUDModel& model, PetSignals& signals, Clock& clock)
    : QWidget(nullptr,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
            | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("hudPanel"));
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
    if (m_ignoresMouse || m_interactiveRect.width() <= 1 || m_interactiveRect.height() <= 1)
        return {};
    return QRegion(m_interactiveRect.adjusted(-4, -4, 4, 4).toAlignedRect());
}

void HUDPanel::applyShapes()
{
    QWindow* window = windowHandle();
    if (!window || !OverlayWindow::isAvailable())
        return;
    OverlayWindow::setInputRegion(*window, inputRegion());
    // Without a compositor transparent pixels are black: draw only what the pill covers.
    const bool blends = OverlayWindow::compositorRunning();
    m_view->setBlends(blends);
    if (blends)
        OverlayWindow::setBoundingRegion(*window, std::nullopt);
    else
        OverlayWindow::setBoundingRegion(*window, m_view->drawnRegion());
}

void HUDPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Q_EMIT moved();
}

void HUDPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyShapes();
}
