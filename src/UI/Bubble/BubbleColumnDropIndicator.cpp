#include "UI/Bubble/BubbleColumnDropIndicator.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>
#include <QPainterPath>

BubbleColumnDropIndicator::BubbleColumnDropIndicator(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bubbleColumnDropIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void BubbleColumnDropIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    QColor fill = BubbleTheme::accent();
    fill.setAlphaF(0.06f);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(BubbleTheme::accentSoft(), 1.2, Qt::DashLine));
    painter.drawPath(shape);
}
