#pragma once

#include <QString>

// The context values the heartbeat and feedback payloads carry.
namespace BackendContext {

// The build's version, or "dev" when the build has none.
QString appVersion();
// The running system's major and minor version joined by "." (the distribution's release,
// else the kernel's).
QString osVersion();

} // namespace BackendContext
