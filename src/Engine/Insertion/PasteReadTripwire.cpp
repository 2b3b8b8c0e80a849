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
    }
    return m_text;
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
    mlog(QStringLiteral("📎 clipboard read %1ms after Ctrl+V [%2|%3] — %4 characters were taken by something")
             .arg(*delay)
             .arg(appName, bundleID)
             .arg(characters));
}
