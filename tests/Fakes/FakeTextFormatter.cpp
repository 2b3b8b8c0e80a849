/*
 * Formats text through a function of the test and logs each request, along with the warming and
 * releasing hooks, in one ordered list. The log has its own lock, so it can be read while a format
 * call is held at the gate.
 */
#include "Fakes/FakeTextFormatter.h"

#include "Platform/Foundation/Error.h"

QString FakeTextFormatter::format(const QString& text, const QStringList& hints, const FormattingStyle& style)
{
    {
        // Logged before the gate and the error, so held and failed calls are listed too.
        std::lock_guard lock(m_mutex);
        m_calls.append(Call {text, hints, style});
        m_hooks.append(QStringLiteral("format"));
    }
    if (gate)
        gate->pass();
    if (error)
        throw MirvaneError(*error);
    return transform(text);
}

void FakeTextFormatter::prewarm()
{
    note(QStringLiteral("prewarm"));
}

void FakeTextFormatter::warmForDictation(bool speechReady)
{
    note(speechReady ? QStringLiteral("warm(true)") : QStringLiteral("warm(false)"));
}

void FakeTextFormatter::rampForMerge()
{
    note(QStringLiteral("ramp"));
}

void FakeTextFormatter::releaseModels()
{
    note(QStringLiteral("release"));
}

QList<FakeTextFormatter::Call> FakeTextFormatter::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

QStringList FakeTextFormatter::hooks() const
{
    std::lock_guard lock(m_mutex);
    return m_hooks;
}

void FakeTextFormatter::note(const QString& hook)
{
    std::lock_guard lock(m_mutex);
    m_hooks.append(hook);
}
