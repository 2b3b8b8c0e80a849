#include "UI/Pages/PagePopover.h"

#include "UI/Kit/OverlayShape.h"
#include "UI/Theme/Theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

PagePopover::PagePopover(QWidget* content, QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("pagePopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    OverlayShape::attach(*this, 10);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(content);
}

void PagePopover::showBelow(const QWidget& anchor)
{
    adjustSize();
    QPoint at = anchor.mapToGlobal(QPoint(anchor.width() / 2 - width() / 2, anchor.height() + 6));
    // Within the window it belongs to (and the screen): it never runs past the window's edge.
    const QWidget* window = anchor.window();
    QRect bounds(window->mapToGlobal(QPoint(0, 0)), window->size());
    if (const QScreen* screen = anchor.screen())
        bounds = bounds.intersected(screen->availableGeometry());
    if (at.y() + height() > bounds.bottom())
        at.setY(anchor.mapToGlobal(QPoint(0, 0)).y() - height() - 6);
    at.setX(std::clamp(at.x(), bounds.left() + 8, std::max(bounds.left() + 8, bounds.right() - 8 - width())));
    move(at);
    show();
}

void PagePopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pixel in from the window's edge, where the shape a window without a compositor gets
    // begins: drawn on the edge, the outline would be cut away there.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 8.5, 8.5);
    painter.fillPath(shape, Theme::color(Theme::paper, this));
    painter.setPen(QPen(Theme::color(Theme::line, this), 1));
    painter.drawPath(shape);
}

void PagePopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT closed();
}
