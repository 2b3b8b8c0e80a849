#include "Fakes/FakeTextInserter.h"

#include "Platform/Foundation/Error.h"

InsertionOutcome FakeTextInserter::insert(const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_inserted.append(text);
    }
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
