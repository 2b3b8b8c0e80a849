#pragma once

#include <memory>

// A handle of one element of another program's user interface. Copies refer to the same
// element; two handles are equal when they name the same element. The default handle names
// nothing.
class AccessibleElement
{
public:
    // What an accessibility implementation keeps about the element.
    class Handle
    {
    public:
        virtual ~Handle() = default;
        virtual bool sameElement(const Handle& other) const = 0;
    };

    AccessibleElement() = default;
    explicit AccessibleElement(std::shared_ptr<const Handle> handle)
        : m_handle(std::move(handle))
    {
    }

    bool isValid() const { return m_handle != nullptr; }
    const Handle* handle() const { return m_handle.get(); }

    bool operator==(const AccessibleElement& other) const
    {
        if (!m_handle || !other.m_handle)
            return m_handle == other.m_handle;
        return m_handle == other.m_handle || m_handle->sameElement(*other.m_handle);
    }

private:
    std::shared_ptr<const Handle> m_handle;
};
