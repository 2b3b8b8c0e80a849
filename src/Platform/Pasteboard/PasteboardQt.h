#pragma once

#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/Pasteboard/PromisedTextMimeData.h"

#include <QClipboard>
#include <QEventLoop>
#include <QObject>

#include <atomic>
#include <functional>

// The X11 CLIPBOARD selection (or the PRIMARY selection) through QClipboard. The change count follows the clipboard's
// change signal, which Qt raises for our own writes at once and for other programs' writes
// when the X server reports the new owner.
// NOTE: construct and use it on the main thread, after the QGuiApplication.
class PasteboardQt final : public Pasteboard
{
public:
    enum class Selection {
        clipboard,
        // What the user last selected; the X terminals paste it with Shift+Insert.
        primary,
    };

    explicit PasteboardQt(Selection selection = Selection::clipboard);
    ~PasteboardQt() override;
    PasteboardQt(const PasteboardQt&) = delete;
    PasteboardQt& operator=(const PasteboardQt&) = delete;

    // Where the compositor offers the X11 clipboard to Wayland windows only a while after it
    // changed (GNOME's): `offered` is `bridge`'s signal that it did, with the formats offered. A
    // promised text then waits for its own offer, at most three seconds, so that the paste key sent
    // next finds the new text there. An earlier owner's offer still on its way (the restored
    // clipboard of the last paste) does not end the wait: its formats lack the promise's mark.
    template <typename Bridge> void setBridge(Bridge& bridge, void (Bridge::*offered)(const QStringList&))
    {
        m_bridge = [&bridge, offered](QEventLoop& loop) {
            QObject::connect(&bridge, offered, &loop, [&loop](const QStringList& formats) {
                if (formats.contains(PromisedTextMimeData::markMimeType()))
                    loop.quit();
            });
        };
    }

    bool isAvailable() const override;
    qint64 changeCount() const override;
    std::optional<QString> string() override;
    PasteboardTextRead boundedString(qsizetype maxBytes, int milliseconds) override;
    qint64 setString(const QString& text, bool secret) override;
    qint64 promiseString(std::shared_ptr<PasteboardTextProvider> provider, bool secret) override;
    void clearContents() override;
    QMap<QString, QByteArray> contents() override;
    qint64 setContents(const QMap<QString, QByteArray>& formats) override;

private:
    QClipboard::Mode m_mode;
    QObject m_context;
    std::atomic<qint64> m_changeCount = 0;
    std::function<void(QEventLoop&)> m_bridge;
};
