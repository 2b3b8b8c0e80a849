#pragma once

#include "Platform/Events/KeyInjector.h"

#include <mutex>
#include <vector>

// Records the keys it was asked to press and release, as (stored key code, down).
class FakeKeyInjector final : public KeyInjector
{
public:
    bool isAvailable() const override { return true; }
    bool postKey(qint64 keyCode, bool down) override
    {
        std::lock_guard lock(m_mutex);
        m_keys.emplace_back(keyCode, down);
        return true;
    }
    bool postChord(qint64 keyCode, quint64) override
    {
        postKey(keyCode, true);
        return postKey(keyCode, false);
    }
    std::vector<std::pair<qint64, bool>> keys() const
    {
        std::lock_guard lock(m_mutex);
        return m_keys;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<qint64, bool>> m_keys;
};
