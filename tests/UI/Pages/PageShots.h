/*
 * Hands a widget and a name straight to `Screenshots::save`.
 */
#pragma once

#include "support/Screenshots.h"

inline void keepShot(QWidget& widget, const QString& name)
{
    Screenshots::save(widget, name);
}
