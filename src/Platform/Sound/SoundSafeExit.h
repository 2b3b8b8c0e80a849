#pragma once

// Qt Multimedia 6.4 closes its PulseAudio connections from exit handlers without holding their
// main loops' locks, so a server event that arrives just then (the microphone's source going
// idle after a recording stops, say) aborts the process. A program that used sound ends here
// once its own objects are gone: buffered output is written, a sanitized build checks for
// leaks, and the connections are left for the kernel to close.
[[noreturn]] void exitWithoutSoundTeardown(int status);
