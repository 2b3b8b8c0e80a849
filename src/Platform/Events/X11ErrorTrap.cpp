/*
 * Swaps Xlib's process-wide error handler for recordError, which keeps only the first error code,
 * from construction until finish() restores the old one. The mutex stays locked for that whole
 * span, so finish() or the destructor must run on the constructing thread.
 */
#include "Platform/Events/X11ErrorTrap.h"

#include <mutex>

#include <X11/Xlib.h>

namespace {

std::recursive_mutex trapMutex;
int firstError = 0;

int recordError(Display*, XErrorEvent* event)
{
    if (firstError == 0)
        firstError = event->error_code;
    return 0;
}

using Handler = int (*)(Display*, XErrorEvent*);

} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : m_display(display)
{
    trapMutex.lock();
    // Errors of earlier requests still belong to whoever handled them before.
    XSync(m_display, False);
    firstError = 0;
    m_previous = reinterpret_cast<void*>(XSetErrorHandler(recordError));
}

X11ErrorTrap::~X11ErrorTrap()
{
    finish();
}

int X11ErrorTrap::finish()
{
    // The destructor comes through here again, and a second pass must not unlock or restore twice.
    if (m_finished)
        return m_error;
    m_finished = true;
    XSync(m_display, False);
    m_error = firstError;
    XSetErrorHandler(reinterpret_cast<Handler>(m_previous));
    trapMutex.unlock();
    return m_error;
}
