#pragma once

#include <memory>
#include <utility>

// "Don't call back after I'm gone": an object whose callbacks may run after its destruction
// (posted to the main queue, called from a worker or a tap thread) keeps a LifetimeGuard member
// and hands out watches. A watch only says whether the owner still exists.
//
// NOTE: check a watch on the thread that destroys the owner (normally the main thread);
// elsewhere the owner may go between the check and the call.
class LifetimeGuard final
{
public:
    class Watch
    {
    public:
        Watch() = default;
        bool isAlive() const { return !m_flag.expired(); }

    private:
        friend class LifetimeGuard;
        explicit Watch(std::weak_ptr<const bool> flag)
            : m_flag(std::move(flag))
        {
        }
        std::weak_ptr<const bool> m_flag;
    };

    LifetimeGuard()
        : m_flag(std::make_shared<const bool>(true))
    {
    }
    LifetimeGuard(const LifetimeGuard&) = delete;
    LifetimeGuard& operator=(const LifetimeGuard&) = delete;

    Watch watch() const { return Watch(m_flag); }
    // Ends every watch now, before the owner's members go (for destructors that still call out).
    void revoke() { m_flag.reset(); }

    // `fn` wrapped so that it does nothing once the owner is gone.
    template <typename F> auto bind(F fn) const
    {
        return [watch = watch(), fn = std::move(fn)](auto&&... arguments) mutable {
            if (watch.isAlive())
                fn(std::forward<decltype(arguments)>(arguments)...);
        };
    }

private:
    std::shared_ptr<const bool> m_flag;
};
