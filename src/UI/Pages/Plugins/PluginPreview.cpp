/*
 * Paints a small fixed-size picture of the notes window, either as a list or as a grid, using the
 * theme's colours. The column count drives both the drawing and the accessible name, so the
 * constructor and the setter renew the name from the same helper. Each repaint works from the
 * current count alone; nothing drawn is cached.
 */
#include "UI/Pages/Plugins/PluginPreview.h"

#include "UI/Pages/Notes/NotePaper.h"
#include "UI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QUuid>

PluginPreview::PluginPreview(int columns, QWidget* parent)
    : QWidget(parent)
    , m_columns(columns)
{
    setFixedSize(176, 118);
    setAccessibleName(description(columns));
}

void PluginPreview::setColumns(int columns)
{
    m_columns = columns;
    setAccessibleName(description(columns));
    update();
}

QString PluginPreview::description(int columns)
{
    if (columns <= 0)
        return QStringLiteral("Preview: the notes window as one plain list");
    return QStringLiteral("Preview: the notes window as a grid, ") + QString::number(columns)
        + QStringLiteral(" notes per row");
}

void PluginPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the 1-wide outline, which is centred on its path, is not
    // cut off at the widget's edge.
    const QRectF window = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath frame;
    frame.addRoundedRect(window, 10, 10);
    painter.fillPath(frame, Theme::color(Theme::paperLight, this));
    painter.strokePath(frame, QPen(Theme::color(Theme::line, this), 1));
    // The title bar's "Notes" pill.
    painter.fillRect(QRectF(window.left() + 10, window.top() + 9, 34, 6), Theme::color(Theme::ink.at(0.18), this));

    const QRectF area = window.adjusted(10, 24, -10, -10);
    const QColor line = Theme::color(Theme::ink.at(0.14), this);
    if (m_columns <= 0) {
        for (int row = 0; row < 4; ++row) {
            // The area is 155 by 83, so each row gets 20.75 and the item fills 16.75 of it,
            // leaving a gap of 4. The bars shorten from 0.7 to 0.4 of the width.
            const QRectF item(area.left(), area.top() + row * (area.height() / 4), area.width(), area.height() / 4 - 4);
            QPainterPath shape;
            shape.addRoundedRect(item, 4, 4);
            painter.fillPath(shape, Theme::color(Theme::cream, this));
            painter.strokePath(shape, QPen(Theme::color(Theme::hairline, this), 1));
            painter.fillRect(
                QRectF(item.left() + 6, item.center().y() - 1.5, item.width() * (0.7 - row * 0.1), 3), line);
        }
        return;
    }
    const double gap = 5;
    const int rows = 2;
    // Gaps lie only between cards: with 2 columns (155 - 5) / 2 gives a width of 75. The early
    // return above keeps zero out of this division.
    const double width = (area.width() - gap * (m_columns - 1)) / m_columns;
    const double height = (area.height() - gap * (rows - 1)) / rows;
    for (int i = 0; i < m_columns * rows; ++i) {
        const QRectF card(area.left() + (i % m_columns) * (width + gap), area.top() + (i / m_columns) * (height + gap),
            width, height);
        QPainterPath shape;
        shape.addRoundedRect(card, 2, 2);
        // The ids end in 0 to 3, so the paper colours repeat after four cards and do not depend on
        // the user's notes.
        painter.fillPath(shape,
            Theme::color(
                NotePaper::color(QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i % 4))),
                this));
        painter.strokePath(shape, QPen(Theme::color(Theme::ink.at(0.06), this), 0.8));
        for (int l = 0; l < 2; ++l)
            painter.fillRect(
                QRectF(card.left() + 4, card.top() + 6 + l * 6, card.width() * (0.75 - l * 0.25), 2.5), line);
    }
}
