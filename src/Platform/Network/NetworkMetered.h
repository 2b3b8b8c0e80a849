#pragma once

#include <QDBusConnection>

// Whether NetworkManager takes the connection in use for a metered one (a phone's hotspot, a
// mobile plan): its "Metered" property says yes or guesses yes. No NetworkManager on the bus
// means not metered.
namespace NetworkMetered {

bool isMetered(const QDBusConnection& systemBus = QDBusConnection::systemBus());

} // namespace NetworkMetered
