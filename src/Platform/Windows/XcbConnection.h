#pragma once

#include <QByteArray>
#include <QList>

#include <cstdlib>
#include <memory>
#include <optional>

struct xcb_connection_t;

// An xcb connection of its own to $DISPLAY and the root window of its screen, with the one way
// to intern atoms and read window properties. xcb reports a failed request through its reply
// instead of a process-wide error handler, so a window that closes while it is read costs
// nothing. Not thread-safe: its owner serializes the calls.
class XcbConnection
{
public:
    // Without a display the connection is not connected and every read answers nothing.
    XcbConnection();
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    bool isConnected() const { return m_connection != nullptr; }
    xcb_connection_t* get() const { return m_connection; }
    quint32 root() const { return m_root; }

    // 0 when the atom can't be had.
    quint32 atom(const char* name) const;
    // The property's bytes; absent when the window, the property or the atom is missing. A
    // property of another type than asked for answers no bytes.
    std::optional<QByteArray> property(quint32 window, quint32 name, quint32 type) const;
    // The 32-bit values of a property of exactly this type; absent when the window lacks it.
    std::optional<QList<quint32>> values(quint32 window, quint32 name, quint32 type) const;

private:
    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
};

// Owns a reply (or error) that xcb allocated.
struct XcbFree
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using XcbReply = std::unique_ptr<Reply, XcbFree>;
