#pragma once

#include "Platform/Pasteboard/Pasteboard.h"

#include <functional>
#include <mutex>

// A clipboard in memory. Records whether the last write was a promise and carried the
// secret hint; another program's write is simulated with otherProgramWrites.
class FakePasteboard final : public Pasteboard
{
public:
    bool isAvailable() const override { return true; }
    qint64 changeCount() const override
    {
        std::lock_guard lock(m_mutex);
        return m_changeCount;
    }
    std::optional<QString> string() override
    {
        std::shared_ptr<PasteboardTextProvider> provider;
        {
            std::lock_guard lock(m_mutex);
            if (!m_provider)
                return m_text;
            provider = m_provider;
        }
        return provider->provideText();
    }
    // The owner that a bounded read gives up on when `unreadable` is set: its reason.
    PasteboardTextRead boundedString(qsizetype maxBytes, int milliseconds) override
    {
        {
            std::lock_guard lock(m_mutex);
            asked = {maxBytes, milliseconds};
            if (unreadable)
                return {std::nullopt, *unreadable};
        }
        return {string(), {}};
    }
    qint64 setString(const QString& text, bool secret) override
    {
        std::lock_guard lock(m_mutex);
        m_text = text;
        m_formats.clear();
        m_provider.reset();
        m_secret = secret;
        m_promised = false;
        return ++m_changeCount;
    }
    qint64 promiseString(std::shared_ptr<PasteboardTextProvider> provider, bool secret) override
    {
        qint64 count = 0;
        std::function<void()> hook;
        {
            std::lock_guard lock(m_mutex);
            m_text.reset();
            m_provider = std::move(provider);
            m_secret = secret;
            m_promised = true;
            count = ++m_changeCount;
            hook = m_onWrite;
        }
        if (hook)
            hook();
        return count;
    }
    // Called (without the lock) after each promise, as a clipboard manager that copies every
    // new content would be.
    void onPromise(std::function<void()> hook)
    {
        std::lock_guard lock(m_mutex);
        m_onWrite = std::move(hook);
    }
    void clearContents() override
    {
        std::lock_guard lock(m_mutex);
        m_text.reset();
        m_formats.clear();
        m_provider.reset();
        m_secret = false;
        m_promised = false;
        ++m_changeCount;
    }

    QMap<QString, QByteArray> contents() override
    {
        std::lock_guard lock(m_mutex);
        QMap<QString, QByteArray> formats = m_formats;
        if (m_text)
            formats.insert(QStringLiteral("text/plain"), m_text->toUtf8());
        return formats;
    }
    qint64 setContents(const QMap<QString, QByteArray>& formats) override
    {
        std::lock_guard lock(m_mutex);
        m_formats = formats;
        m_text.reset();
        if (m_formats.contains(QStringLiteral("text/plain")))
            m_text = QString::fromUtf8(m_formats.take(QStringLiteral("text/plain")));
        m_provider.reset();
        m_secret = false;
        m_promised = false;
        return ++m_changeCount;
    }

    void otherProgramWrites(const QString& text) { setString(text, false); }
    // Set before the read: the bounded read fails with this reason.
    std::optional<QString> unreadable;
    // The limits of the last bounded read.
    std::pair<qsizetype, int> asked {0, 0};
    bool lastWriteWasSecret() const
    {
        std::lock_guard lock(m_mutex);
        return m_secret;
    }
    bool holdsPromise() const
    {
        std::lock_guard lock(m_mutex);
        return m_promised;
    }

private:
    mutable std::mutex m_mutex;
    qint64 m_changeCount = 0;
    std::optional<QString> m_text;
    QMap<QString, QByteArray> m_formats;
    std::shared_ptr<PasteboardTextProvider> m_provider;
    bool m_secret = false;
    bool m_promised = false;
    std::function<void()> m_onWrite;
};
