#pragma once

#include "Platform/Accessibility/FocusAccessibility.h"
#include "Platform/Foundation/Task.h"

#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// Accessibility of made-up elements whose answers the test sets. Focus answers can be queued
// (one per read, the last one stays); reads of an element's value can be observed. Held focus
// reads wait until the reading task is cancelled.
class FakeFocusAccessibility final : public FocusAccessibility
{
public:
    struct Field
    {
        qint64 pid = 0;
        AccessibilityResult<QString> role = unsupported<QString>();
        AccessibilityResult<QString> subrole = AccessibilityResult<QString>::failed(AccessibilityError::noValue);
        AccessibilityResult<QString> value = unsupported<QString>();
        AccessibilityResult<bool> settable = AccessibilityResult<bool>::of(false);
        AccessibilityResult<TextRange> selection = unsupported<TextRange>();
        AccessibilityResult<qint64> characters = unsupported<qint64>();
        AccessibilityResult<QStringList> classes = unsupported<QStringList>();
        AccessibilityResult<AccessibleElement> ancestor = unsupported<AccessibleElement>();
        // How long its text and caret take to answer: a read given less time gets no answer.
        double latency = 0.0;
    };

    template <typename T> static AccessibilityResult<T> unsupported()
    {
        return AccessibilityResult<T>::failed(AccessibilityError::attributeUnsupported);
    }

    // A native text field holding `text` with the caret (or selection) at `selection`.
    static Field textField(
        qint64 pid, const QString& text, TextRange selection, const QString& role = QStringLiteral("AXTextField"))
    {
        Field field;
        field.pid = pid;
        field.role = AccessibilityResult<QString>::of(role);
        field.value = AccessibilityResult<QString>::of(text);
        field.settable = AccessibilityResult<bool>::of(true);
        field.selection = AccessibilityResult<TextRange>::of(selection);
        field.characters = AccessibilityResult<qint64>::of(text.size());
        return field;
    }

    AccessibleElement add(Field field)
    {
        std::lock_guard lock(m_mutex);
        const int id = ++m_lastId;
        m_fields.insert(id, std::move(field));
        return AccessibleElement(std::make_shared<FakeHandle>(id));
    }
    void update(const AccessibleElement& element, const std::function<void(Field&)>& change)
    {
        std::lock_guard lock(m_mutex);
        change(m_fields[idOf(element)]);
    }
    Field field(const AccessibleElement& element) const
    {
        std::lock_guard lock(m_mutex);
        return m_fields.value(idOf(element));
    }

    void setFocused(qint64 pid, std::vector<AccessibilityResult<AccessibleElement>> answers)
    {
        std::lock_guard lock(m_mutex);
        m_focused[pid] = std::deque(answers.begin(), answers.end());
    }
    void setFocused(qint64 pid, const AccessibleElement& element)
    {
        setFocused(pid, {AccessibilityResult<AccessibleElement>::of(element)});
    }
    void setSystemFocused(AccessibilityResult<AccessibleElement> answer)
    {
        std::lock_guard lock(m_mutex);
        m_systemFocused = std::move(answer);
    }
    void setElementAtPoint(AccessibilityResult<AccessibleElement> answer)
    {
        std::lock_guard lock(m_mutex);
        m_atPoint = std::move(answer);
    }
    void setWakeAnswer(AccessibilityError answer)
    {
        std::lock_guard lock(m_mutex);
        m_wakeAnswer = answer;
    }
    // Called (without the lock) before each read of an element's value, with its number.
    void onValueRead(std::function<void(const AccessibleElement&, int)> hook)
    {
        std::lock_guard lock(m_mutex);
        m_onValueRead = std::move(hook);
    }

    // How a read that waits for a slow field passes the time: given the seconds it waits.
    void onSlowAnswer(std::function<void(double)> wait)
    {
        std::lock_guard lock(m_mutex);
        m_onSlowAnswer = std::move(wait);
    }

    // From now on each focus read calls `onHeld` (on the reading thread) and then waits until
    // its task is cancelled, when it answers "no value".
    void holdFocusReadsUntilCancelled(std::function<void()> onHeld)
    {
        std::lock_guard lock(m_mutex);
        m_onFocusHeld = std::move(onHeld);
    }

    int wakeAttempts() const
    {
        std::lock_guard lock(m_mutex);
        return m_wakeAttempts;
    }
    int valueReads() const
    {
        std::lock_guard lock(m_mutex);
        return m_valueReads;
    }

    bool isAvailable() const override { return true; }

    // A read given no time at all cannot complete, as with a real application.
    template <typename T> static AccessibilityResult<T> within(double timeout, AccessibilityResult<T> answer)
    {
        return timeout <= 0.0 ? AccessibilityResult<T>::failed(AccessibilityError::cannotComplete) : answer;
    }

    AccessibilityResult<AccessibleElement> focusedElement(qint64 pid, double timeout) override
    {
        // A held read comes first, as a hung application holds the caller whatever its budget.
        if (holdFocusRead())
            return AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue);
        if (timeout <= 0.0)
            return AccessibilityResult<AccessibleElement>::failed(AccessibilityError::cannotComplete);
        std::lock_guard lock(m_mutex);
        auto found = m_focused.find(pid);
        if (found == m_focused.end() || found->second.empty())
            return AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue);
        if (found->second.size() == 1)
            return found->second.front();
        const AccessibilityResult<AccessibleElement> answer(std::move(found->second.front()));
        found->second.pop_front();
        return answer;
    }
    AccessibilityResult<AccessibleElement> systemFocusedElement(double) override
    {
        if (holdFocusRead())
            return AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue);
        std::lock_guard lock(m_mutex);
        return m_systemFocused;
    }
    // An element of another process than `pid` is not found, as under a window on top of it.
    AccessibilityResult<AccessibleElement> elementAtPoint(QPoint, std::optional<qint64> pid, double) override
    {
        std::lock_guard lock(m_mutex);
        m_pointOwners.push_back(pid);
        if (pid && m_atPoint.hasValue() && m_fields.value(idOf(*m_atPoint.value)).pid != *pid)
            return AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue);
        return m_atPoint;
    }
    // The process each point look-up was limited to, in order.
    std::vector<std::optional<qint64>> pointOwners() const
    {
        std::lock_guard lock(m_mutex);
        return m_pointOwners;
    }
    AccessibilityError wakeApplication(qint64, double) override
    {
        std::lock_guard lock(m_mutex);
        ++m_wakeAttempts;
        return m_wakeAnswer;
    }

    AccessibilityResult<qint64> processId(const AccessibleElement& element, double) override
    {
        return AccessibilityResult<qint64>::of(field(element).pid);
    }
    AccessibilityResult<QString> role(const AccessibleElement& element, double timeout) override
    {
        return within(timeout, field(element).role);
    }
    AccessibilityResult<QString> subrole(const AccessibleElement& element, double timeout) override
    {
        return within(timeout, field(element).subrole);
    }
    AccessibilityResult<QString> value(const AccessibleElement& element, double timeout) override
    {
        std::function<void(const AccessibleElement&, int)> hook;
        int number = 0;
        {
            std::lock_guard lock(m_mutex);
            number = ++m_valueReads;
            hook = m_onValueRead;
        }
        if (hook)
            hook(element, number);
        return slowly(element, timeout, field(element).value);
    }
    AccessibilityResult<bool> isValueSettable(const AccessibleElement& element, double timeout) override
    {
        return within(timeout, field(element).settable);
    }
    AccessibilityResult<TextRange> selectedTextRange(const AccessibleElement& element, double timeout) override
    {
        return slowly(element, timeout, field(element).selection);
    }
    AccessibilityResult<qint64> numberOfCharacters(const AccessibleElement& element, double) override
    {
        return field(element).characters;
    }
    AccessibilityResult<QStringList> domClassList(const AccessibleElement& element, double timeout) override
    {
        return within(timeout, field(element).classes);
    }
    AccessibilityResult<AccessibleElement> editableAncestor(const AccessibleElement& element, double) override
    {
        return field(element).ancestor;
    }

private:
    class FakeHandle final : public AccessibleElement::Handle
    {
    public:
        explicit FakeHandle(int id)
            : id(id)
        {
        }
        bool sameElement(const Handle& other) const override
        {
            const auto* fake = dynamic_cast<const FakeHandle*>(&other);
            return fake && fake->id == id;
        }
        const int id;
    };

    // Whether the read was held (and has now been cancelled).
    bool holdFocusRead()
    {
        std::function<void()> onHeld;
        {
            std::lock_guard lock(m_mutex);
            onHeld = m_onFocusHeld;
        }
        if (!onHeld)
            return false;
        onHeld();
        std::mutex mutex;
        std::condition_variable_any cancelled;
        std::unique_lock lock(mutex);
        cancelled.wait(lock, CurrentTask::stopToken(), [] { return false; });
        return true;
    }

    // The answer of a field with a latency: after the latency, or no answer after the time-out.
    template <typename T>
    AccessibilityResult<T> slowly(const AccessibleElement& element, double timeout, AccessibilityResult<T> answer)
    {
        const double latency = field(element).latency;
        std::function<void(double)> wait;
        {
            std::lock_guard lock(m_mutex);
            wait = m_onSlowAnswer;
        }
        if (latency <= 0.0 || !wait)
            return within(timeout, std::move(answer));
        wait(std::min(latency, std::max(timeout, 0.0)));
        return timeout < latency ? AccessibilityResult<T>::failed(AccessibilityError::cannotComplete) : answer;
    }

    static int idOf(const AccessibleElement& element)
    {
        const auto* handle = dynamic_cast<const FakeHandle*>(element.handle());
        return handle ? handle->id : 0;
    }

    mutable std::mutex m_mutex;
    int m_lastId = 0;
    QHash<int, Field> m_fields;
    std::map<qint64, std::deque<AccessibilityResult<AccessibleElement>>> m_focused;
    AccessibilityResult<AccessibleElement> m_systemFocused
        = AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue);
    AccessibilityResult<AccessibleElement> m_atPoint
        = AccessibilityResult<AccessibleElement>::failed(AccessibilityError::noValue);
    std::vector<std::optional<qint64>> m_pointOwners;
    AccessibilityError m_wakeAnswer = AccessibilityError::attributeUnsupported;
    std::function<void(const AccessibleElement&, int)> m_onValueRead;
    std::function<void()> m_onFocusHeld;
    std::function<void(double)> m_onSlowAnswer;
    int m_wakeAttempts = 0;
    int m_valueReads = 0;
};
