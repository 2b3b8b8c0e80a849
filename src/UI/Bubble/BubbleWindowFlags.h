#pragma once

#include <Qt>

class QWidget;

// The shelf's windows: frameless tool windows above the others that showing never activates.
namespace BubbleWindowFlags {

// `acceptsFocus` false keeps the window manager from ever giving the window the keyboard.
Qt::WindowFlags floating(bool acceptsFocus);
// Translucent background, shown without activation.
void prepare(QWidget& window);

} // namespace BubbleWindowFlags
