#pragma once

#include "UI/Control/ControlPageServices.h"
#include "UI/Control/SidebarSection.h"

#include <functional>

class QWidget;

namespace ControlPages {

// A new page for `section`, its view state at its initial values. `openSettings` selects the
// Settings page.
QWidget* make(SidebarSection section, const ControlPageServices& services, const std::function<void()>& openSettings,
    QWidget* parent);

} // namespace ControlPages
