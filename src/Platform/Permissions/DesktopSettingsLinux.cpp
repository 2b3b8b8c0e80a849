/*
 * Translates one of two anchors into a page name and starts the first settings application found
 * on the PATH with that page as its argument.
 */
#include "Platform/Permissions/DesktopSettingsLinux.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

struct Panel
{
    const char* program;
    const char* accessibility;
    const char* microphone;
};

constexpr Panel panels[] = {
    {"gnome-control-center", "universal-access", "sound"},
    {"systemsettings", "kcm_access", "kcm_pulseaudio"},
};

} // namespace

bool DesktopSettingsLinux::open(const QString& anchor)
{
    const bool accessibility = anchor == QLatin1String("Privacy_Accessibility");
    if (!accessibility && anchor != QLatin1String("Privacy_Microphone"))
        return false;
    // The table order is the preference: with both installed, GNOME's is tried first and KDE's
    // only if that fails to start. True means launched, not that the page appeared.
    for (const Panel& panel : panels) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(panel.program));
        if (program.isEmpty())
            continue;
        const QString name = QString::fromLatin1(accessibility ? panel.accessibility : panel.microphone);
        if (QProcess::startDetached(program, {name}))
            return true;
    }
    return false;
}
