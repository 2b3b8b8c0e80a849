#pragma once

#include "Engine/Insertion/FocusInspector.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// How Mirvane's last paste into each terminal window ended. Many terminals publish no text on
// the accessibility bus (foot, konsole), so what stands before their cursor cannot be read; the
// space before a terminal's next dictation follows Mirvane's own last paste into the same
// window instead. Where the window system names no window (KWin, GNOME), the terminal's
// process stands for its windows. Only this run's pastes count. Thread-safe: pastes run on
// workers.
class TerminalPasteMemory
{
public:
    // Records a delivered paste of `pasted` (as it went out, leading space included) into the
    // target; targets that are no terminal are not recorded.
    void remember(const FocusInspector::Inspection& target, const QString& pasted);
    // Whether the last paste into the target's terminal window ended with whitespace; absent
    // when the target is no terminal or the window has had no paste in this run.
    std::optional<bool> endedWithWhitespace(const FocusInspector::Inspection& target) const;

private:
    static std::optional<QString> windowOf(const FocusInspector::Inspection& target);

    mutable std::mutex m_mutex;
    QHash<QString, bool> m_endedWithWhitespace;
};
