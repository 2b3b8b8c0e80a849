#include "Engine/Transcription/ModelStandIn.h"

#include "Platform/Foundation/Log.h"

ModelStandIn::ModelStandIn(QString wanted, ModelDownloads* downloads)
    : m_downloads(downloads)
    , m_wanted(std::move(wanted))
{
}

QString ModelStandIn::wanted() const
{
    std::lock_guard lock(m_mutex);
    return m_wanted;
}

bool ModelStandIn::setWanted(const QString& wanted)
{
    std::lock_guard lock(m_mutex);
    if (wanted == m_wanted)
        return false;
    m_wanted = wanted;
    m_standIn.clear();
    return true;
}

void ModelStandIn::record(const QString& standIn)
{
    std::lock_guard lock(m_mutex);
    m_standIn = standIn;
}

bool ModelStandIn::takeOutlived()
{
    std::lock_guard lock(m_mutex);
    if (!m_downloads || m_standIn.isEmpty() || !m_downloads->isPresent(m_wanted))
        return false;
    // The reload records what it loads.
    m_standIn.clear();
    return true;
}

void ModelStandIn::logHeard() const
{
    std::lock_guard lock(m_mutex);
    if (!m_standIn.isEmpty())
        mlog(QStringLiteral("🎙 heard by '%1': '%2' is not here yet").arg(m_standIn, m_wanted));
}
