/*
 * Records insertions and looks ahead under one mutex, so the test can read copies while a worker
 * runs, then answers as the test has set.
 */
#include "Fakes/FakeTextInserter.h"

#include "Platform/Foundation/Error.h"

InsertionOutcome FakeTextInserter::insert(const QString& text, const Hints& hints)
{
    {
        std::lock_guard lock(m_mutex);
        m_inserted.append(text);
        m_hints.push_back(hints);
    }
    // Called without the lock, so the callback may read inserted() or hints(), and after
    // recording, so a failing insert still counts.
    if (onInsert)
        onInsert(text);
    if (error)
        throw MirvaneError(*error);
    return outcome;
}

QStringList FakeTextInserter::inserted() const
{
    std::lock_guard lock(m_mutex);
    return m_inserted;
}

std::vector<TextInserter::Hints> FakeTextInserter::hints() const
{
    std::lock_guard lock(m_mutex);
    return m_hints;
}

int FakeTextInserter::readsAhead() const
{
    std::lock_guard lock(m_mutex);
    return m_readsAhead;
}

std::optional<Task<CaretReading>> FakeTextInserter::readAhead()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_readsAhead;
    }
    return readingAhead ? readingAhead() : std::nullopt;
}
