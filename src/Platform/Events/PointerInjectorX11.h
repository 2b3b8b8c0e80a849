#pragma once

#include "Platform/Events/PointerInjector.h"
#include "Platform/Events/XTestDisplay.h"

#include <mutex>

// Pointer injection with XTest on a connection of its own.
class PointerInjectorX11 final : public PointerInjector
{
public:
    bool isAvailable() const override;
    bool click(QPoint devicePoint) override;

private:
    mutable std::mutex m_mutex;
    XTestDisplay m_display;
};
