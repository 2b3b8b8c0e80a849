/*
 * Shows the transcript card in its own frameless window and takes it down again. show() makes the
 * window if none is up, puts a new view in it, places it and starts the countdown. Expiry and the
 * close button both end in reset(); copy() swaps the countdown for a short delayed close that ends
 * there too. The callbacks handed out hold a weak reference to the shared cell m_self, so one that
 * runs after the toast is gone does nothing.
 */
#include "UI/Toast/CopyToast.h"

#include "Platform/Foundation/MainQueue.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "UI/HUD/HUDPlacement.h"
#include "UI/Kit/OverlayShape.h"
#include "UI/Toast/CopyToastView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

CopyToast::CopyToast(Services services)
    : m_services(std::move(services))
    , m_countdown(m_services.mainQueue)
    , m_self(std::make_shared<CopyToast*>(this))
{
}

// Clearing the cell first turns callbacks still held elsewhere into no-ops. The members then go in
// reverse order, so the window and its view are destroyed before the countdown the view refers to.
CopyToast::~CopyToast()
{
    *m_self = nullptr;
    m_copiedClose.cancel();
    m_countdown.stop();
}

CopyToastView* CopyToast::view() const
{
    return m_view;
}

QPointF CopyToast::pointer() const
{
    return m_services.pointer ? m_services.pointer() : QPointF(QCursor::pos());
}

void CopyToast::show(const QString& transcript, const std::optional<HUDRecoveryAnchor>& anchor, CopyToastCause cause)
{
    m_copiedClose.cancel();
    // A toast that is already up keeps its window and only changes its view; after reset() the
    // window is gone and a new one is made here.
    if (!m_panel) {
        m_panel = std::make_unique<QWidget>(
            nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint);
        m_panel->setObjectName(QStringLiteral("copyToastPanel"));
        m_panel->setAttribute(Qt::WA_TranslucentBackground);
        // The toast must not take keyboard focus from the application the user is working in.
        m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
        OverlayShape::attach(*m_panel, 22, OverlayShape::Focus::never);
    }
    // A new view: its copied state starts over.
    delete m_view;
    m_view = new CopyToastView(transcript, m_countdown, m_panel.get(), cause);
    std::weak_ptr<CopyToast*> self = m_self;
    // The lambda holds its own copy of the string, since the caller's reference may not outlive
    // this call.
    m_view->onCopy = [self, transcript] {
        if (auto toast = self.lock(); toast && *toast)
            (*toast)->copy(transcript);
    };
    m_view->onClose = [self] {
        if (auto toast = self.lock(); toast && *toast)
            (*toast)->reset();
    };
    // The size is fixed before position() runs, because that reads the panel's size.
    const QSize size = m_view->sizeHint();
    m_view->setGeometry(QRect(QPoint(), size));
    m_panel->setFixedSize(size);
    // Qt does not show a child added to a visible parent by itself, which is the case when a toast
    // is replaced.
    m_view->show();
    position(anchor);
    m_panel->show();
    m_panel->raise();

    // Kept only to be compared with the current panel; it is dereferenced after that comparison
    // succeeds, so a deleted window is not touched.
    QWidget* panel = m_panel.get();
    m_countdown.start(
        countdownSeconds,
        [self, panel] {
            auto toast = self.lock();
            return toast && *toast && (*toast)->m_panel.get() == panel && panel->isVisible()
                && HUDPlacement::contains(QRectF(panel->geometry()), (*toast)->pointer());
        },
        [self] {
            if (auto toast = self.lock(); toast && *toast)
                (*toast)->reset();
        });
}

void CopyToast::copy(const QString& transcript)
{
    m_services.pasteboard.clearContents();
    m_services.pasteboard.setString(transcript, false);
    // Without this the five-second expiry could close the card before the "Copied" state has had
    // its 1.4 seconds.
    m_countdown.stop();
    std::weak_ptr<CopyToast*> self = m_self;
    m_copiedClose = m_services.mainQueue.after(copiedCloseSeconds, [self] {
        if (auto toast = self.lock(); toast && *toast)
            (*toast)->reset();
    });
}

void CopyToast::reset()
{
    m_countdown.stop();
    m_copiedClose.cancel();
    if (m_panel) {
        // The view is a child of the panel and dies with it. Its pointer is cleared so that the
        // next show() does not delete it a second time. A repeated reset() finds no panel and
        // skips this block.
        m_panel->hide();
        m_view = nullptr;
        // The close may come from the view's own button: delete the window after it returns.
        m_panel.release()->deleteLater();
    }
}

void CopyToast::position(const std::optional<HUDRecoveryAnchor>& anchor)
{
    QRectF area;
    if (anchor) {
        area = anchor->visibleFrame;
    } else {
        // Without a pill the toast goes to the screen under the pointer, else to the primary one;
        // with no screen at all the panel stays where it is. The search uses full screen geometry,
        // so a pointer resting on a taskbar still matches, while placement uses the available
        // area.
        const QList<QScreen*> screens = QGuiApplication::screens();
        QScreen* screen = nullptr;
        for (QScreen* candidate : screens) {
            if (HUDPlacement::contains(QRectF(candidate->geometry()), pointer())) {
                screen = candidate;
                break;
            }
        }
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = QRectF(screen->availableGeometry());
    }
    const QPointF at = origin(anchor, area, QSizeF(m_panel->size()));
    m_panel->move(int(std::lround(at.x())), int(std::lround(at.y())));
}

QPointF CopyToast::origin(const std::optional<HUDRecoveryAnchor>& anchor, const QRectF& area, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // Without a pill, a 360 × 200 toast in an area of 1920 × 1040 at the origin gets x = 960 - 180
    // = 780 and y = 1040 - 150 - 200 = 690.
    double x = area.center().x() - w / 2;
    double y = area.bottom() - 150 - h;
    if (anchor) {
        const QRectF& pill = anchor->rect;
        // The toast goes on the side of the pill that faces away from its docked edge, 24 px off
        // and centred along the other axis.
        switch (anchor->edge) {
        case HUDDockEdge::left:
            x = pill.right() + 24;
            y = pill.center().y() - h / 2;
            break;
        case HUDDockEdge::right:
            x = pill.left() - w - 24;
            y = pill.center().y() - h / 2;
            break;
        case HUDDockEdge::top:
            x = pill.center().x() - w / 2;
            y = pill.bottom() + 24;
            break;
        case HUDDockEdge::bottom:
            x = pill.center().x() - w / 2;
            y = pill.top() - 24 - h;
            break;
        }
    }
    const QRectF inner = area.adjusted(8, 8, -8, -8);
    // A toast wider than the inner area starts at its left edge. For a pill docked right with its
    // left side at 300, a 360 px toast would start at 300 - 360 - 24 = -84 and is moved to 8.
    x = std::min(std::max(x, inner.left()), std::max(inner.left(), inner.right() - w));
    // A toast taller than the area is pinned to its bottom edge.
    y = std::max(std::min(y, inner.bottom() - h), std::min(inner.top(), inner.bottom() - h));
    return {x, y};
}
