#pragma once

// AT-SPI look-ups shared by the accessibility readers. NOTE: include only from their .cpp files,
// and call only on the AT-SPI worker thread.

#include "Platform/GLib/GLibPointers.h"

#include <QString>

#include <deque>

#include <atspi/atspi.h>

// The application on the accessibility bus whose process is `pid`; null, with the reason in
// `error` when given, when there is none or the bus cannot be asked.
GPtr<AtspiAccessible> atspiApplicationWithPid(qint64 pid, QString* error = nullptr);

// Queues the children of `node` that can be read, in order, for a breadth-first walk.
void queueAtspiChildren(AtspiAccessible* node, std::deque<GPtr<AtspiAccessible>>& queue);
