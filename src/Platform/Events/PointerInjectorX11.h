#pragma once

#include "Platform/Events/PointerInjector.h"

#include <mutex>

typedef struct _XDisplay Display;

// Pointer injection with XTest on a connection of its own.
class PointerInjectorX11 final : public PointerInjector
{
public:
    PointerInjectorX11();
    ~PointerInjectorX11() override;
    PointerInjectorX11(const PointerInjectorX11&) = delete;
    PointerInjectorX11& operator=(const PointerInjectorX11&) = delete;

    bool isAvailable() const override;
    bool click(QPoint devicePoint) override;

private:
    mutable std::mutex m_mutex;
    Display* m_display = nullptr;
    bool m_hasXTest = false;
};
