/*
 * Puts the Pasteboard interface on top of QClipboard. A handler connected at construction counts
 * the changes of the chosen mode, and the writing methods return that count as it stands after the
 * write, for comparison with changeCount() later. Plain reads go through Qt, while the bounded
 * read uses a separate X connection when another program owns the selection under xcb. Without a
 * QGuiApplication, reads come back empty and writes leave the count as it was.
 */
#include "Platform/Pasteboard/PasteboardQt.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Pasteboard/PasswordManagerHint.h"
#include "Platform/Pasteboard/PromisedTextMimeData.h"
#include "Platform/Pasteboard/X11SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {

// mutter took 0.4 s, and over 1 s at times, to offer a new X11 clipboard to Wayland windows on
// a busy machine.
constexpr int bridgeWaitMs = 3000;

QClipboard* clipboard()
{
    // The cast fails both when there is no application and when it is a plain QCoreApplication, so
    // callers must check for null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

PasteboardQt::PasteboardQt(Selection selection)
    : m_mode(selection == Selection::primary ? QClipboard::Selection : QClipboard::Clipboard)
{
    if (QClipboard* board = clipboard()) {
        // m_context is the receiver, so the connection ends with this object and the captured
        // pointer cannot outlive it. The signal is shared by the modes, hence the filter: a new
        // primary selection does not move the count of a clipboard instance.
        QObject::connect(board, &QClipboard::changed, &m_context, [this](QClipboard::Mode mode) {
            if (mode == m_mode)
                ++m_changeCount;
        });
    }
}

PasteboardQt::~PasteboardQt() = default;

bool PasteboardQt::isAvailable() const
{
    return clipboard() != nullptr;
}

qint64 PasteboardQt::changeCount() const
{
    return m_changeCount.load();
}

std::optional<QString> PasteboardQt::string()
{
    QClipboard* board = clipboard();
    if (!board)
        return std::nullopt;
    // The clipboard owns this data, so it is used at once and not kept.
    const QMimeData* data = board->mimeData(m_mode);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

// Falls back to string() when this process owns the selection, the platform is not xcb or the
// reader finds no X display. A reader result without text, from a failure or an empty selection,
// is final.
PasteboardTextRead PasteboardQt::boundedString(qsizetype maxBytes, int milliseconds)
{
    QClipboard* board = clipboard();
    if (!board)
        return {};
    // Qt answers its own selection itself, and only the main loop could answer an X request.
    const bool own = m_mode == QClipboard::Selection ? board->ownsSelection() : board->ownsClipboard();
    if (!own && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const char* selection = m_mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD";
        if (std::optional<PasteboardTextRead> read = X11SelectionReader::readText(selection, maxBytes, milliseconds))
            return *read;
    }
    return {string(), {}};
}

qint64 PasteboardQt::setString(const QString& text, bool secret)
{
    QClipboard* board = clipboard();
    if (!board)
        return m_changeCount.load();
    auto* data = new QMimeData;
    data->setText(text);
    if (secret)
        data->setData(PasswordManagerHint::mimeType(), PasswordManagerHint::secret());
    // The clipboard takes ownership of the data, so it must not be deleted here.
    board->setMimeData(data, m_mode);
    return m_changeCount.load();
}

qint64 PasteboardQt::promiseString(std::shared_ptr<PasteboardTextProvider> provider, bool secret)
{
    QClipboard* board = clipboard();
    if (!board)
        return m_changeCount.load();
    if (!m_bridge) {
        board->setMimeData(new PromisedTextMimeData(std::move(provider), secret), m_mode);
        return m_changeCount.load();
    }
    // The bridge's signal is delivered by this thread's event loop, so it is waited for in one.
    QEventLoop loop;
    // Connected before the write, so that the offer cannot come unheard. The timer and the
    // bridge's connection both hang on the local loop: the first to fire ends the wait, and the
    // other goes with the loop.
    m_bridge(loop);
    bool unoffered = false;
    QTimer::singleShot(bridgeWaitMs, &loop, [&] {
        unoffered = true;
        loop.quit();
    });
    board->setMimeData(new PromisedTextMimeData(std::move(provider), secret), m_mode);
    // User input stays queued during the wait, but other events are handled, so code of this
    // thread can run before the method returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (unoffered)
        mlog(QStringLiteral("📋 the desktop did not offer the new clipboard to its windows within %1 s")
                 .arg(bridgeWaitMs / 1000));
    return m_changeCount.load();
}

void PasteboardQt::clearContents()
{
    if (QClipboard* board = clipboard())
        board->clear(m_mode);
}

QMap<QString, QByteArray> PasteboardQt::contents()
{
    QMap<QString, QByteArray> formats;
    QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return formats;
    for (const QString& format : data->formats()) {
        // A restored copy must not pass for a new promise.
        if (format == PromisedTextMimeData::markMimeType())
            continue;
        // This fetches the bytes now; for a promise of our own it makes the provider produce its
        // text.
        const QByteArray bytes = data->data(format);
        if (!bytes.isEmpty())
            formats.insert(format, bytes);
    }
    return formats;
}

qint64 PasteboardQt::setContents(const QMap<QString, QByteArray>& formats)
{
    QClipboard* board = clipboard();
    if (!board)
        return m_changeCount.load();
    // An empty map, as contents() gives for an empty clipboard, is restored by clearing.
    if (formats.isEmpty()) {
        board->clear(QClipboard::Clipboard);
        return m_changeCount.load();
    }
    auto* data = new QMimeData;
    for (auto format = formats.begin(); format != formats.end(); ++format)
        data->setData(format.key(), format.value());
    board->setMimeData(data, QClipboard::Clipboard);
    return m_changeCount.load();
}
