/*
 * Keeps two records keyed by pid behind one mutex, each method holding it for a single lookup or
 * insert; a later wake answer for the same pid replaces the earlier one.
 */
#include "Engine/Insertion/FocusLedgers.h"

std::optional<bool> FocusLedgers::wakeHonoured(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_honoured.constFind(pid);
    if (found == m_honoured.constEnd())
        return std::nullopt;
    return *found;
}

void FocusLedgers::recordWake(qint64 pid, bool honoured)
{
    std::lock_guard lock(m_mutex);
    m_honoured.insert(pid, honoured);
}

void FocusLedgers::recordPublished(qint64 pid)
{
    std::lock_guard lock(m_mutex);
    m_published.insert(pid);
}

bool FocusLedgers::hasPublished(qint64 pid) const
{
    std::lock_guard lock(m_mutex);
    return m_published.contains(pid);
}
