#pragma once

#include "Platform/Events/KeyInjector.h"

#include <QString>

#include <memory>
#include <mutex>

// Key injection on KDE Plasma through KWin's own org_kde_kwin_fake_input, with no dialog. KWin
// offers it only to a program whose desktop entry lists it in X-KDE-Wayland-Interfaces, the
// entry's Exec naming this very executable. Its keys are those of one more keyboard on KWin's
// seat, read through the compositor's keymap, so they run KWin's shortcuts as well. Made once on
// a Wayland connection of its own and kept; any thread may post; calls are serialized.
class KeyInjectorFakeInput final : public KeyInjector
{
public:
    // The interface name the desktop entry lists.
    static constexpr const char* interfaceName = "org_kde_kwin_fake_input";

    // Connects to `displayName` (empty: $WAYLAND_DISPLAY); `application` is the name KWin is told.
    explicit KeyInjectorFakeInput(const QString& application, const QString& displayName = QString());
    ~KeyInjectorFakeInput() override;
    KeyInjectorFakeInput(const KeyInjectorFakeInput&) = delete;
    KeyInjectorFakeInput& operator=(const KeyInjectorFakeInput&) = delete;

    // KWin offered fake input and the connection is alive.
    bool isAvailable() const override;
    bool postKey(qint64 keyCode, bool down) override;
    bool postChord(qint64 keyCode, quint64 flags) override;
    // Wayland tells no client which keys are down.
    quint64 heldModifierFlags() override { return 0; }

    // Why it is unavailable, for the log; empty when it works.
    QString failure() const;

private:
    struct Connection;

    mutable std::mutex m_mutex;
    std::unique_ptr<Connection> m_connection;
};
