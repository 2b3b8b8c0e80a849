/*
 * Holds the last paste of each terminal in a short list behind one mutex. Recording replaces the
 * terminal's earlier entry, and lookup scans from the newest.
 */
#include "Engine/Insertion/TerminalPastes.h"

#include <algorithm>

void TerminalPastes::record(const Terminal& terminal, const QString& pasted)
{
    std::lock_guard lock(m_mutex);
    // Erasing first keeps one entry per terminal, so the list outgrows capacity by one at most: a
    // 17th terminal drops the oldest.
    std::erase_if(m_pastes, [&terminal](const auto& entry) { return entry.first == terminal; });
    m_pastes.emplace_front(terminal, pasted);
    if (m_pastes.size() > capacity)
        m_pastes.pop_back();
}

void TerminalPastes::forget(const Terminal& terminal)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_pastes, [&terminal](const auto& entry) { return entry.first == terminal; });
}

std::optional<QString> TerminalPastes::lastPaste(const Terminal& terminal) const
{
    std::lock_guard lock(m_mutex);
    const auto found = std::find_if(
        m_pastes.begin(), m_pastes.end(), [&terminal](const auto& entry) { return entry.first == terminal; });
    if (found == m_pastes.end())
        return std::nullopt;
    return found->second;
}
