/*
 * Generates the main function of a test program. Both public macros hand the wrapper the Qt Test
 * setup code that creates the application object; the wrapper runs the tests inside a lambda and
 * passes their status on to exitWithoutSoundTeardown. The lambda sets the order: the test object
 * and the application are destroyed as it returns, before the exit call.
 */
#pragma once

#include "Platform/Sound/SoundSafeExit.h"

#include <QtTest>

// QTEST_MAIN and QTEST_GUILESS_MAIN for tests that talk to the sound server: like the program,
// they end through exitWithoutSoundTeardown once the application object is gone.
#define MIRVANE_SOUND_TEST_MAIN_WRAPPER(TestObject, ...)                                                               \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        const int status = [&] {                                                                                       \
            __VA_ARGS__                                                                                                \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            return QTest::qExec(&tc, argc, argv);                                                                      \
        }();                                                                                                           \
        exitWithoutSoundTeardown(status);                                                                              \
    }
// Creates the application object QTEST_MAIN would: a QApplication when the test is built with Qt
// Widgets, a QGuiApplication with Qt Gui alone.
#define MIRVANE_SOUND_TEST_MAIN(TestObject) MIRVANE_SOUND_TEST_MAIN_WRAPPER(TestObject, QTEST_MAIN_SETUP())
// A QCoreApplication whatever the test links, so it needs no display.
#define MIRVANE_SOUND_GUILESS_TEST_MAIN(TestObject)                                                                    \
    MIRVANE_SOUND_TEST_MAIN_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
