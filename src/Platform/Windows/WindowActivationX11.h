/*
 * Declares an X11 WindowActivation whose connection type is only forward-declared, so this header
 * names no xcb type; the constructor and destructor need a source file where Connection is
 * complete, because of the unique_ptr.
 */
#pragma once

#include "Platform/Windows/WindowActivation.h"

#include <memory>
#include <mutex>

// _NET_ACTIVE_WINDOW on an X connection of its own.
class WindowActivationX11 final : public WindowActivation
{
public:
    WindowActivationX11();
    ~WindowActivationX11() override;
    WindowActivationX11(const WindowActivationX11&) = delete;
    WindowActivationX11& operator=(const WindowActivationX11&) = delete;

    bool isAvailable() const override;
    std::optional<quint64> activeWindow() override;
    bool activate(quint64 window) override;

private:
    struct Connection;

    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};
