#pragma once

#include <thread>

// Waits for a state another thread reaches (never for an amount of time), yielding between
// looks; false when it is still not reached after a bounded number of looks.
template <typename F> bool reach(F condition)
{
    for (int spin = 0; spin < 20'000'000; ++spin) {
        if (condition())
            return true;
        std::this_thread::yield();
    }
    return false;
}
