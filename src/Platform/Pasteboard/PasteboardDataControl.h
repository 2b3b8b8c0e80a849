#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QString>

#include <functional>
#include <memory>

// The Wayland clipboard (or primary selection) through wlr data-control
// (zwlr_data_control_manager_v1, offered by sway, other wlroots compositors and KWin), on a
// connection of its own: it sets, reads and restores the selection without a focused window,
// where Qt's clipboard fails silently. Every write is checked against the compositor's
// selection, and a write that did not take is logged.
// NOTE: main thread only; the connection is served from the main thread's event loop.
class PasteboardDataControl final : public Pasteboard
{
public:
    enum class Selection { clipboard, primary };

    // Connects to `displayName` (empty: $WAYLAND_DISPLAY).
    explicit PasteboardDataControl(Selection selection = Selection::clipboard, const QString& displayName = QString());
    ~PasteboardDataControl() override;
    PasteboardDataControl(const PasteboardDataControl&) = delete;
    PasteboardDataControl& operator=(const PasteboardDataControl&) = delete;

    bool isAvailable() const override;
    qint64 changeCount() const override;
    std::optional<QString> string() override;
    PasteboardTextRead boundedString(qsizetype maxBytes, int milliseconds) override;
    qint64 setString(const QString& text, bool secret) override;
    qint64 promiseString(std::shared_ptr<PasteboardTextProvider> provider, bool secret) override;
    void clearContents() override;
    QMap<QString, QByteArray> contents() override;
    qint64 setContents(const QMap<QString, QByteArray>& formats) override;

    // Why it is unavailable, for the log; empty when it works.
    QString failure() const;
    // Called once, on the main thread, when a working connection stops (the compositor hung up
    // or ended the data-control device), with failure().
    void setLostHandler(std::function<void(const QString& why)> handler);

    struct Connection;

private:
    std::unique_ptr<Connection> m_connection;
};
