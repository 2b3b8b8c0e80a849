#pragma once

#include <QString>

#include <vector>

// One key change of a keyboard device: its evdev code, and 1 down, 0 up, 2 a repeat.
struct EvdevKey
{
    quint16 code = 0;
    qint32 value = 0;
};

// The keyboards of the machine as the kernel's input devices give them, read by one thread.
class EvdevKeyboards
{
public:
    virtual ~EvdevKeyboards() = default;

    // Opens every keyboard; false, with the reason in `error`, when none can be read.
    virtual bool open(QString& error) = 0;
    // Waits for keys and returns them; nothing once close() was called.
    virtual std::vector<EvdevKey> next() = 0;
    // Ends a wait in next() for good. Any thread.
    virtual void close() = 0;
};
