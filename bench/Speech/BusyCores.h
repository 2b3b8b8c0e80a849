#pragma once

#include <csignal>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

// One busy-loop process on each core the bench may use, for as long as it lives: a machine
// whose cores other programs keep busy.
class BusyCores
{
public:
    BusyCores()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof(allowed), &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed))
                continue;
            const pid_t child = fork();
            if (child == 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                sched_setaffinity(0, sizeof(one), &one);
                for (;;)
                    __asm__ volatile("");
            }
            if (child > 0)
                m_children.push_back(child);
        }
    }

    ~BusyCores()
    {
        for (const pid_t child : m_children)
            kill(child, SIGKILL);
        for (const pid_t child : m_children)
            waitpid(child, nullptr, 0);
    }

    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    int count() const { return int(m_children.size()); }

private:
    std::vector<pid_t> m_children;
};
