/*
 * Runs two process-wide setups in order, Xlib's threading before AT-SPI's context.
 */
#include "Platform/Foundation/DesktopProcess.h"

#include "Platform/Accessibility/AtspiWorker.h"
#include "Platform/Events/XlibThreads.h"

void DesktopProcess::prepare()
{
    XlibThreads::initialize();
    AtspiWorker::reserveMainContext();
}
