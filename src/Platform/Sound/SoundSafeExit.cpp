/*
 * Flushes the open stdio streams and ends the process without running exit handlers or static
 * destructors.
 */
#include "Platform/Sound/SoundSafeExit.h"

#include <cstdio>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

void exitWithoutSoundTeardown(int status)
{
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    _exit(status);
}
