/*
 * Keeps one flag per terminal process, saying whether the last text pasted there ended in
 * whitespace, and answers it before the next paste. Both methods apply the same target test and
 * share one hash under the mutex.
 */
#include "Engine/Insertion/TerminalPasteMemory.h"

#include "Platform/Foundation/Text.h"

void TerminalPasteMemory::remember(const FocusInspector::Inspection& target, const QString& pasted)
{
    if (target.pasteTarget() != PasteTarget::terminal || !target.pid || pasted.isEmpty())
        return;
    // back() needs at least one character, which the isEmpty() test above guarantees.
    const bool whitespace = Text::isWhitespaceOrNewline(pasted.back().unicode());
    std::lock_guard lock(m_mutex);
    m_endedWithWhitespace.insert(*target.pid, whitespace);
}

std::optional<bool> TerminalPasteMemory::endedWithWhitespace(const FocusInspector::Inspection& target) const
{
    if (target.pasteTarget() != PasteTarget::terminal || !target.pid)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto found = m_endedWithWhitespace.constFind(*target.pid);
    if (found == m_endedWithWhitespace.constEnd())
        return std::nullopt;
    return *found;
}
