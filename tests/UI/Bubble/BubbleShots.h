#pragma once

#include "support/Screenshots.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

// Saves a rendered shelf view over a desktop-like backdrop into $MIRVANE_SHOTS, for a person
// to look at; nothing when the variable is unset.
inline void keepShot(QWidget& widget, const QString& name)
{
    if (!Screenshots::wanted())
        return;
    const QImage image = widget.grab().toImage();
    QImage shot(image.size() + QSize(40, 40), QImage::Format_ARGB32);
    QPainter painter(&shot);
    painter.fillRect(shot.rect(), QColor(58, 66, 80));
    painter.drawImage(QPoint(20, 20), image);
    painter.end();
    Screenshots::save(shot, name);
}
