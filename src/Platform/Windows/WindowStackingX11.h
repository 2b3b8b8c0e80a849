/*
 * Declares the X11 stacking query with its connection type kept in the source file. The mutex is
 * not mutable, so the const isAvailable() cannot take it; topmostWindowAt() does.
 */
#pragma once

#include "Platform/Windows/WindowStacking.h"

#include <memory>
#include <mutex>

// _NET_CLIENT_LIST_STACKING on an X connection of its own.
class WindowStackingX11 final : public WindowStacking
{
public:
    WindowStackingX11();
    ~WindowStackingX11() override;
    WindowStackingX11(const WindowStackingX11&) = delete;
    WindowStackingX11& operator=(const WindowStackingX11&) = delete;

    bool isAvailable() const override;
    Hit topmostWindowAt(QPoint devicePoint) override;

private:
    struct Connection;

    std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};
