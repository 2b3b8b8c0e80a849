#include "App/TerminationSignal.h"

#include "Platform/Foundation/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_writeFd = -1;
volatile std::sig_atomic_t g_firstSignal = 0;

// Long enough to write what is pending, short enough that a stop of the session never waits on us.
constexpr unsigned kQuitGraceSeconds = 5;

void handleSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Async-signal-safe; a full pipe means a quit is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(g_writeFd, &byte, 1);
    // Whatever the main thread is stuck in (a decode that will not stop, a join), the process ends.
    if (g_firstSignal == 0) {
        g_firstSignal = signal;
        ::alarm(kQuitGraceSeconds);
    }
}

// The orderly quit took too long: the first signal takes its default effect.
void endAfterGrace(int)
{
    static const char line[] = "mirvane: ⏻ the quit did not end in time — ending at once\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(g_firstSignal, &action, nullptr);
    ::raise(g_firstSignal);
    ::_exit(128 + g_firstSignal);
}

} // namespace

TerminationSignal::TerminationSignal(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) {
        mlog(QStringLiteral("⚠️ no termination signal pipe — SIGTERM ends the process at once"));
        return;
    }
    g_writeFd = m_fds[0];
    m_notifier = std::make_unique<QSocketNotifier>(m_fds[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignal::received);
    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    struct sigaction grace = {};
    grace.sa_handler = endAfterGrace;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    g_writeFd = -1;
    m_notifier.reset();
    for (const int fd : m_fds) {
        if (fd >= 0)
            ::close(fd);
    }
}

void TerminationSignal::received()
{
    unsigned char byte = 0;
    int signal = 0;
    while (::read(m_fds[1], &byte, 1) == 1)
        signal = byte;
    mlog(QStringLiteral("⏻ signal %1 — quitting").arg(signal));
    QCoreApplication::quit();
}
