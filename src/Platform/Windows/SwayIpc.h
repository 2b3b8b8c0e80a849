#pragma once

#include "Platform/Windows/WindowFacts.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// sway's IPC on $SWAYSOCK ("i3-ipc", a length and a type, then JSON): the windows of its tree.
// Each request opens a connection of its own, so any thread may ask.
class SwayIpc
{
public:
    struct Window
    {
        WindowFacts facts;
        bool focused = false;
    };

    explicit SwayIpc(QString socketPath);

    // The reply's payload to a message of `type`; absent when sway does not answer in time.
    std::optional<QByteArray> request(quint32 type, const QByteArray& payload = {}) const;
    // The tree's windows (tiled and floating), in tree order; absent when sway does not answer.
    std::optional<QList<Window>> windows() const;

    // The windows of a get_tree reply.
    static QList<Window> windowsOfTree(const QByteArray& json);

    static constexpr quint32 getTree = 4;

private:
    QString m_socketPath;
};
