/*
 * Splits a floating window's setup in two: flags returned for the caller to apply, and widget
 * attributes set directly on the window.
 */
#include "UI/Bubble/BubbleWindowFlags.h"

#include <QWidget>

namespace BubbleWindowFlags {

Qt::WindowFlags floating(bool acceptsFocus)
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!acceptsFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    return flags;
}

void prepare(QWidget& window)
{
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
}

} // namespace BubbleWindowFlags
