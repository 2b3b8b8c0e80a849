/*
 * Draws unwrapped labels by hand and leaves wrapped ones to QLabel. paintEvent() takes its string
 * from shownText(), so a caller that asks for the shown text gets what is painted.
 */
#include "UI/Day/DayLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

DayLabel::DayLabel(QWidget* parent)
    : QLabel(parent)
{
}

QString DayLabel::shownText() const
{
    // The margin counts on both sides: a contents width of 100 with a margin of 4 leaves 92 for
    // the text.
    const int available = contentsRect().width() - 2 * margin();
    // Labels are sized to their measured text; that width always shows the whole text.
    if (wordWrap() || QFontMetricsF(font()).horizontalAdvance(text()) <= available)
        return text();
    return QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, available);
}

void DayLabel::paintEvent(QPaintEvent* event)
{
    if (wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
        isEnabled(), shownText(), foregroundRole());
}
