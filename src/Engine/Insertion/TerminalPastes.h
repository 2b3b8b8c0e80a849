#pragma once

#include "Platform/Accessibility/AccessibleElement.h"

#include <QString>

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// This program's own last paste into each terminal, for a paste whose terminal shows no text
// to read: what that paste ended with stands for the text before the caret. A terminal is
// known by its focused element where it publishes one (a window or a tab), else by its process.
// NOTE: one per process (the composition root owns it); thread-safe.
class TerminalPastes
{
public:
    struct Terminal
    {
        qint64 pid = 0;
        std::optional<AccessibleElement> field;

        bool operator==(const Terminal&) const = default;
    };

    // The most terminals remembered; the one pasted into least recently goes first.
    static constexpr std::size_t capacity = 16;

    TerminalPastes() = default;
    TerminalPastes(const TerminalPastes&) = delete;
    TerminalPastes& operator=(const TerminalPastes&) = delete;

    void record(const Terminal& terminal, const QString& pasted);
    // After a paste that did not arrive nothing is known of the terminal's line any more.
    void forget(const Terminal& terminal);
    std::optional<QString> lastPaste(const Terminal& terminal) const;

private:
    mutable std::mutex m_mutex;
    // Newest first.
    std::deque<std::pair<Terminal, QString>> m_pastes;
};
