#pragma once

#include "Platform/Events/EvdevKeyboards.h"

#include <atomic>

// The keyboards under /dev/input (event devices that have letter keys), read without grabbing
// them: every key still reaches the compositor. Reading them needs the `input` group.
class EvdevKeyboardsLinux final : public EvdevKeyboards
{
public:
    EvdevKeyboardsLinux();
    ~EvdevKeyboardsLinux() override;
    EvdevKeyboardsLinux(const EvdevKeyboardsLinux&) = delete;
    EvdevKeyboardsLinux& operator=(const EvdevKeyboardsLinux&) = delete;

    bool open(QString& error) override;
    std::vector<EvdevKey> next() override;
    void close() override;

private:
    std::vector<int> m_devices;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_closed {false};
};
