// Linked into every ui test program: widgets are drawn on Qt's offscreen platform, never on the
// desktop the program was started from, unless the environment or the test names a platform.

#include <QByteArray>

namespace {

struct OffscreenPlatformByDefault
{
    OffscreenPlatformByDefault()
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};

const OffscreenPlatformByDefault offscreenPlatformByDefault;

} // namespace
