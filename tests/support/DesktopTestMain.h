#pragma once

#include "Platform/Events/XlibThreads.h"

#include <QtTest>

// QTEST_MAIN and QTEST_GUILESS_MAIN for tests that use Xlib: like the program, they make Xlib
// thread-safe before anything else runs.
#define MIRVANE_DESKTOP_TEST_MAIN(TestObject)                                                                          \
    QTEST_MAIN_WRAPPER(TestObject, XlibThreads::initialize(); QTEST_MAIN_SETUP())
#define MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestObject)                                                                  \
    QTEST_MAIN_WRAPPER(TestObject, XlibThreads::initialize(); QTEST_QAPP_SETUP(QCoreApplication))
