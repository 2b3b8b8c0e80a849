#pragma once

// AT-SPI look-ups shared by the accessibility readers. NOTE: include only from their .cpp files,
// and call only on the AT-SPI worker thread.

#include "Platform/GLib/GLibPointers.h"

#include <QString>

#include <deque>
#include <functional>

#include <atspi/atspi.h>

// Calls `visit` with each application on the accessibility bus, in the desktop's order, until it
// returns false; why the applications cannot be listed, empty when they can.
QString visitAtspiApplications(const std::function<bool(GPtr<AtspiAccessible>& app)>& visit);

// Calls `visit` with each child of `node` that can be read, in order, until it returns false; why
// the children cannot be listed, empty when they can.
QString visitAtspiChildren(AtspiAccessible* node, const std::function<bool(GPtr<AtspiAccessible>& child)>& visit);

// The application on the accessibility bus whose process is `pid`; null, with the reason in
// `error` when given, when there is none or the bus cannot be asked.
GPtr<AtspiAccessible> atspiApplicationWithPid(qint64 pid, QString* error = nullptr);

// Queues the children of `node` that can be read, in order, for a breadth-first walk.
void queueAtspiChildren(AtspiAccessible* node, std::deque<GPtr<AtspiAccessible>>& queue);

// A web page or an editor's document.
bool isAtspiDocument(AtspiRole role);
