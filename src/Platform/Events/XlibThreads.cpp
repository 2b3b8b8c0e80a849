/*
 * Turns on Xlib's own locking for the whole process.
 */
#include "Platform/Events/XlibThreads.h"

#include <X11/Xlib.h>

void XlibThreads::initialize()
{
    XInitThreads();
}
