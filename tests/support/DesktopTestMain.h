#pragma once

#include "Platform/Accessibility/AtspiWorker.h"
#include "Platform/Events/XlibThreads.h"

#include <QtTest>

// QTEST_MAIN and QTEST_GUILESS_MAIN for tests that use Xlib or AT-SPI: like the program, they
// make Xlib thread-safe and leave GLib's default main context to the AT-SPI worker before
// anything else runs.
#define MIRVANE_DESKTOP_TEST_MAIN(TestObject)                                                                          \
    QTEST_MAIN_WRAPPER(TestObject, XlibThreads::initialize(); AtspiWorker::reserveMainContext(); QTEST_MAIN_SETUP())
#define MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestObject)                                                                  \
    QTEST_MAIN_WRAPPER(TestObject, XlibThreads::initialize(); AtspiWorker::reserveMainContext();                       \
                       QTEST_QAPP_SETUP(QCoreApplication))
