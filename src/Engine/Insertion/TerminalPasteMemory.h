#pragma once

#include "Engine/Insertion/FocusInspector.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// How Mirvane's last paste into each terminal ended. Many terminals publish no text on the
// accessibility bus (foot, konsole), so what stands before their cursor cannot be read; the
// space before a terminal's next dictation follows Mirvane's own last paste into the same
// terminal instead. A terminal is told by its process (the windows of one terminal process
// share a record). Only this run's pastes count. Thread-safe: pastes run on workers.
class TerminalPasteMemory
{
public:
    // Records a delivered paste of `pasted` (as it went out, leading space included) into the
    // target; targets that are no terminal are not recorded.
    void remember(const FocusInspector::Inspection& target, const QString& pasted);
    // Whether the last paste into the target's terminal ended with whitespace; absent when the
    // target is no terminal or has had no paste in this run.
    std::optional<bool> endedWithWhitespace(const FocusInspector::Inspection& target) const;

private:
    mutable std::mutex m_mutex;
    QHash<qint64, bool> m_endedWithWhitespace;
};
