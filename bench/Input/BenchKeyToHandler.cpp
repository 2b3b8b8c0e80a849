// Time from a key press injected with XTest to the shortcut's handler on the main thread, for a
// modifier alone (raw events) and a chord (grab). Needs an X display: run it inside the test
// session or any desktop, e.g. `xvfb-run build/bench/Input/BenchKeyToHandler`.
#include "Input/HotkeyManager.h"
#include "Input/ModifierFlags.h"
#include "Platform/Events/EventTapThread.h"
#include "Platform/Events/EventTapsX11.h"
#include "Platform/Events/XlibThreads.h"
#include "Platform/Foundation/QtMainQueue.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* name, std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    // The index is cut down to a whole number, so each quantile is a sample that was measured: of
    // 500 samples the median is index 249 (from 249.5) and p99 index 494 (from 494.01).
    const auto at = [&](double q) { return samples[static_cast<size_t>(q * (samples.size() - 1))]; };
    std::printf("%-28s n=%zu  median %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms\n", name, samples.size(), at(0.5),
        at(0.9), at(0.99), samples.back());
}

// Each round injects the key, then sits in the event loop until the handler notes the time and
// quits it. `key` and `modifiers` must press what `hotkey` describes, as no timeout ends the wait.
std::vector<double> measure(Display* display, QtMainQueue& queue, EventTapsX11& taps, const Hotkey& hotkey,
    const std::vector<KeySym>& modifiers, KeySym key, int rounds)
{
    // The loop and the time are declared before the manager, whose handler captures both by
    // reference, so they outlive it.
    QEventLoop loop;
    Clock::time_point handled;
    HotkeyManager manager(
        taps, queue, hotkey,
        [&] {
            handled = Clock::now();
            loop.quit();
        },
        nullptr);
    if (!manager.start())
        return {};
    const auto send = [&](KeySym sym, bool down) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down, CurrentTime);
        // Xlib only buffers the request; unflushed, the event might not reach the server while the
        // loop waits.
        XFlush(display);
    };
    std::vector<double> samples;
    for (int i = 0; i < rounds; ++i) {
        for (KeySym modifier : modifiers)
            send(modifier, true);
        // Taken once the modifiers are sent, so the chord's figure covers its last key only.
        const Clock::time_point injected = Clock::now();
        send(key, true);
        loop.exec();
        samples.push_back(std::chrono::duration<double, std::milli>(handled - injected).count());
        send(key, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            send(*it, false);
        // Waits until the server has processed the releases, so that the next round starts with no
        // key held.
        XSync(display, False);
    }
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before the first Xlib call, as Xlib's thread setup must.
    XlibThreads::initialize();
    QCoreApplication app(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    EventTapThread tapThread;
    EventTapsX11 taps(tapThread);
    if (!display || !taps.isAvailable()) {
        std::fprintf(stderr, "BenchKeyToHandler: needs an X display with XInput2 and XTest\n");
        return 1;
    }
    QtMainQueue queue;
    // Text that is no number gives 0 from atoi, which becomes one round.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    report("Right Alt alone (raw)",
        measure(display, queue, taps, Hotkey::modifierOnly(61, ModifierFlag::option), {}, XK_Alt_R, rounds));
    report("Ctrl+Alt+V (grab)",
        measure(display, queue, taps,
            Hotkey {9, ModifierFlag::control | ModifierFlag::option, QStringLiteral("V"), false},
            {XK_Control_L, XK_Alt_L}, XK_v, rounds));
    XCloseDisplay(display);
    return 0;
}
