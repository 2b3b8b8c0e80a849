#include "Engine/Insertion/TerminalPasteMemory.h"

#include "Platform/Foundation/Text.h"

std::optional<QString> TerminalPasteMemory::windowOf(const FocusInspector::Inspection& target)
{
    if (target.pasteTarget() != PasteTarget::terminal || !target.pid)
        return std::nullopt;
    if (target.windowId)
        return QStringLiteral("window %1").arg(*target.windowId);
    return QStringLiteral("process %1").arg(*target.pid);
}

void TerminalPasteMemory::remember(const FocusInspector::Inspection& target, const QString& pasted)
{
    const std::optional<QString> window = windowOf(target);
    if (!window || pasted.isEmpty())
        return;
    const bool whitespace = Text::isWhitespaceOrNewline(pasted.back().unicode());
    std::lock_guard lock(m_mutex);
    m_endedWithWhitespace.insert(*window, whitespace);
}

std::optional<bool> TerminalPasteMemory::endedWithWhitespace(const FocusInspector::Inspection& target) const
{
    const std::optional<QString> window = windowOf(target);
    if (!window)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto found = m_endedWithWhitespace.constFind(*window);
    if (found == m_endedWithWhitespace.constEnd())
        return std::nullopt;
    return *found;
}
