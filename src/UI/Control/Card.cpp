/*
 * Paints a themed rounded frame behind a vertical layout whose margins keep the content off the
 * border.
 */
#include "UI/Control/Card.h"

#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

Card::Card(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("card"));
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(padding, padding, padding, padding);
}

Card* Card::wrap(QWidget* content, QWidget* parent)
{
    auto* card = new Card(parent);
    card->body()->addWidget(content);
    return card;
}

void Card::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit in, the pen of width 1 covers exactly the outermost unit instead of being half
    // clipped; the radius shrinks by the same half.
    const QRectF inside = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::color(Theme::hairline, this), 1));
    painter.setBrush(Theme::color(Theme::cream, this));
    painter.drawRoundedRect(inside, cornerRadius - 0.5, cornerRadius - 0.5);
}
