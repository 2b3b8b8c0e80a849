#pragma once

typedef struct _XDisplay Display;

// Collects the X errors of one synchronous batch of requests instead of letting the default
// handler end the process. The handler is process-wide, so batches take turns.
class X11ErrorTrap
{
public:
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the batch's replies and returns the first error code (0 when none).
    int finish();

private:
    Display* m_display;
    void* m_previous = nullptr;
    bool m_finished = false;
    int m_error = 0;
};
