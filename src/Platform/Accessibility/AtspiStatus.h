#pragma once

#include <optional>

class QDBusConnection;

// The AT-SPI bus launcher's org.a11y.Status on the session bus: IsEnabled asks every toolkit to
// build its accessibility tree, and browsers build theirs only while it is on.
namespace AtspiStatus {

inline constexpr const char* busService = "org.a11y.Bus";
inline constexpr const char* busPath = "/org/a11y/bus";
inline constexpr const char* statusInterface = "org.a11y.Status";

// Absent when the launcher does not answer within `timeoutMs`.
std::optional<bool> isEnabled(const QDBusConnection& bus, int timeoutMs);
// Turns IsEnabled on without waiting for the answer.
void enable(const QDBusConnection& bus);

} // namespace AtspiStatus
