/*
 * Hands out the paste's text on request and notes under one mutex when the first request came and
 * whether one followed the paste key. A request that arrives before chordSent sets only the time,
 * so it cannot satisfy waitForReadAfterChord.
 */
#include "Engine/Insertion/PasteReadTripwire.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Log.h"

PasteReadTripwire::PasteReadTripwire(QString text, QDateTime armedAt, Clock& clock)
    : m_text(std::move(text))
    , m_armedAt(std::move(armedAt))
    , m_clock(clock)
{
}

QString PasteReadTripwire::provideText()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_firstReadAt)
            m_firstReadAt = m_clock.now();
        if (m_chordSent)
            m_readAfterChord = true;
    }
    // Notified after the lock is released, so a woken waiter need not wait for the mutex again.
    m_read.notify_all();
    return m_text;
}

void PasteReadTripwire::chordSent(PasteChord chord)
{
    std::lock_guard lock(m_mutex);
    m_chordSent = chord;
}

bool PasteReadTripwire::waitForReadAfterChord(double seconds) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is tested before waiting, so a read that has already come returns true at
    // once, and a spurious wake-up goes back to waiting.
    return m_read.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return m_readAfterChord; });
}

std::optional<qint64> PasteReadTripwire::readDelayMs() const
{
    std::lock_guard lock(m_mutex);
    if (!m_firstReadAt)
        return std::nullopt;
    return m_armedAt.msecsTo(*m_firstReadAt);
}

void PasteReadTripwire::logVerdict(const QString& appName, const QString& bundleID, int characters) const
{
    const std::optional<qint64> delay = readDelayMs();
    if (!delay) {
        mlog(QStringLiteral("📎 clipboard never read [%1|%2] — nothing asked for the %3 characters we put there")
                 .arg(appName, bundleID)
                 .arg(characters));
        return;
    }
    std::optional<PasteChord> chord;
    {
        // Locked only now because readDelayMs takes the same non-recursive mutex itself.
        std::lock_guard lock(m_mutex);
        chord = m_chordSent;
    }
    mlog(QStringLiteral("📎 clipboard read %1ms after %2 [%3|%4] — %5 characters were taken by something")
             .arg(*delay)
             .arg(chord ? chordName(*chord) : QStringLiteral("it was armed, no paste key sent"), appName, bundleID)
             .arg(characters));
}
