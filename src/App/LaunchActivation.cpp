#include "App/LaunchActivation.h"

#include <QProcessEnvironment>

namespace LaunchActivation {

bool requested(const QProcessEnvironment& environment)
{
    // X11's startup notification, and the Wayland activation protocol's token.
    return !environment.value(QStringLiteral("DESKTOP_STARTUP_ID")).isEmpty()
        || !environment.value(QStringLiteral("XDG_ACTIVATION_TOKEN")).isEmpty();
}

} // namespace LaunchActivation
