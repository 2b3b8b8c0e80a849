#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// Fulfils a promise of plain text on the clipboard.
class PasteboardTextProvider
{
public:
    virtual ~PasteboardTextProvider() = default;

    // The text, each time a reader asks for it. Called on the main thread.
    virtual QString provideText() = 0;
};

// What a bounded read of the clipboard's plain text found.
struct PasteboardTextRead
{
    // The text; absent when there is none, or when it could not be read whole.
    std::optional<QString> text;
    // Why it could not be read whole (the owner did not answer in time, or it sent more than
    // the limit); empty when it was read, or there was none.
    QString failure;
};

// The desktop's clipboard for plain text, with a change count of its own.
// NOTE: main thread only; the clipboard owner answers readers from the main thread's event loop.
class Pasteboard
{
public:
    virtual ~Pasteboard() = default;

    // Whether there is a clipboard at all (a display to own it on).
    virtual bool isAvailable() const = 0;
    // Grows at every change of the clipboard's content, by this program or by another one.
    virtual qint64 changeCount() const = 0;
    // The plain text on the clipboard; absent when it holds none.
    virtual std::optional<QString> string() = 0;
    // The plain text, given up on once the owner has taken `milliseconds` in all or sent more
    // than `maxBytes`: a frozen, trickling or huge owner costs no more time or memory than that.
    virtual PasteboardTextRead boundedString(qsizetype maxBytes, int milliseconds) = 0;
    // Replaces the whole content with `text` and returns the change count that the write gave.
    // A `secret` text carries the hint that tells clipboard managers to keep no history of it.
    virtual qint64 setString(const QString& text, bool secret) = 0;
    // Replaces the whole content with a promise of plain text: nothing is produced until a reader
    // asks, and then `provider` gives the text. Returns the change count that the write gave.
    virtual qint64 promiseString(std::shared_ptr<PasteboardTextProvider> provider, bool secret) = 0;
    // Empties the clipboard.
    virtual void clearContents() = 0;
    // Every format on the clipboard with its bytes; formats without data are left out.
    virtual QMap<QString, QByteArray> contents() = 0;
    // Replaces the whole content with these formats (MIME type → bytes); returns the change
    // count that the write gave. An empty map empties the clipboard.
    virtual qint64 setContents(const QMap<QString, QByteArray>& formats) = 0;
};
