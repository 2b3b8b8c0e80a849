/*
 * Turns each callback into one line of text under a mutex, so callbacks may come from another
 * thread while the test takes a copy.
 */
#pragma once

#include "Engine/RecordingListener.h"

#include <QStringList>

#include <mutex>

// Writes down what it heard: "began", "heard N" (samples), "ended kept" or "ended discarded".
class FakeRecordingListener final : public RecordingListener
{
public:
    void recordingBegan() override { note(QStringLiteral("began")); }
    void recordingHeard(std::span<const float> samples) override
    {
        // Only the length is kept: a block of 160 samples gives "heard 160", an empty one "heard
        // 0".
        note(QStringLiteral("heard %1").arg(samples.size()));
    }
    void recordingEnded(bool kept) override
    {
        note(kept ? QStringLiteral("ended kept") : QStringLiteral("ended discarded"));
    }

    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    void note(const QString& event)
    {
        std::lock_guard lock(m_mutex);
        m_events.append(event);
    }

    mutable std::mutex m_mutex;
    QStringList m_events;
};
