#pragma once

#include <QtGlobal>

// A process's memory as Linux accounts it in /proc/<pid>/status, in MiB; -1 when it cannot tell.
// A pid of 0 is this process.
namespace ProcessMemory {

// What is resident now (VmRSS).
double residentMiB(qint64 pid = 0);
// The most that was ever resident (VmHWM).
double peakResidentMiB(qint64 pid = 0);

} // namespace ProcessMemory
