#pragma once

#include "Platform/Foundation/DesktopProcess.h"

#include <QtTest>

// QTEST_MAIN and QTEST_GUILESS_MAIN for tests that use Xlib or AT-SPI: they start as the program
// does (DesktopProcess::prepare) before anything else runs.
#define MIRVANE_DESKTOP_TEST_MAIN(TestObject)                                                                          \
    QTEST_MAIN_WRAPPER(TestObject, DesktopProcess::prepare(); QTEST_MAIN_SETUP())
#define MIRVANE_DESKTOP_GUILESS_TEST_MAIN(TestObject)                                                                  \
    QTEST_MAIN_WRAPPER(TestObject, DesktopProcess::prepare(); QTEST_QAPP_SETUP(QCoreApplication))
