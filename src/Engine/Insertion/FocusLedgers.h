#pragma once

#include <QHash>
#include <QSet>

#include <mutex>
#include <optional>

// What the focus inspector has learnt about applications during this run, shared by every
// inspection: whether an application accepted the wake of its accessibility tree, and
// whether it has ever reported a focused element. Entries are never removed.
// NOTE: one per process (the composition root owns it); thread-safe.
class FocusLedgers
{
public:
    FocusLedgers() = default;
    FocusLedgers(const FocusLedgers&) = delete;
    FocusLedgers& operator=(const FocusLedgers&) = delete;

    // The recorded answer to the wake; absent when the process was never woken.
    std::optional<bool> wakeHonoured(qint64 pid) const;
    void recordWake(qint64 pid, bool honoured);

    void recordPublished(qint64 pid);
    bool hasPublished(qint64 pid) const;

private:
    mutable std::mutex m_mutex;
    QHash<qint64, bool> m_honoured;
    QSet<qint64> m_published;
};
