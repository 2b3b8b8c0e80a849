#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <QClipboard>
#include <QObject>

#include <atomic>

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

    bool isAvailable() const override;
    qint64 changeCount() const override;
    std::optional<QString> string() override;
    qint64 setString(const QString& text, bool secret) override;
    qint64 promiseString(std::shared_ptr<PasteboardTextProvider> provider, bool secret) override;
    void clearContents() override;
    QMap<QString, QByteArray> contents() override;
    qint64 setContents(const QMap<QString, QByteArray>& formats) override;

private:
    QClipboard::Mode m_mode;
    QObject m_context;
    std::atomic<qint64> m_changeCount = 0;
};
