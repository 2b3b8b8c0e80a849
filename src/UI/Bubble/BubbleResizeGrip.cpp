/*
 * Draws a corner handle of two slanted strokes and turns the mouse into callbacks: a press and
 * each move go through report to onResize, and a release calls onResizeEnded without a last point.
 */
#include "UI/Bubble/BubbleResizeGrip.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

BubbleResizeGrip::BubbleResizeGrip(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleResizeGrip"));
    setCursor(Qt::SizeFDiagCursor);
}

void BubbleResizeGrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    QPainterPath path;
    // Both strokes are measured from the bottom right, so they keep to that corner at other sizes.
    path.moveTo(w - 2, h - 9);
    path.lineTo(w - 9, h - 2);
    path.moveTo(w - 2, h - 4);
    path.lineTo(w - 4, h - 2);
    painter.setPen(QPen(BubbleTheme::secondaryText(), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(path);
}

void BubbleResizeGrip::report(QMouseEvent* event)
{
    // The parent's frame stays put if the grip itself moves during the drag; without a parent
    // nothing is reported.
    if (parentWidget() && onResize)
        onResize(mapToParent(event->position().toPoint()));
}

void BubbleResizeGrip::mousePressEvent(QMouseEvent* event)
{
    report(event);
}

void BubbleResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    report(event);
}

void BubbleResizeGrip::mouseReleaseEvent(QMouseEvent*)
{
    if (onResizeEnded)
        onResizeEnded();
}
