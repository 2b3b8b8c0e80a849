/*
 * Decides at launch whether this copy goes on running or hands over to one in the home folder.
 * relocateIfNeeded() first rules out the cases where it stays, then either starts an up-to-date
 * installed copy or asks the user and installs. The helpers that install throw std::runtime_error,
 * caught in one place that shows manual instructions instead. The version marker ties this
 * together: install() writes it and installedVersion() reads it to tell Mirvane's own program from
 * a foreign one.
 */
#include "App/MoveToLocalInstall.h"

#include "App/DesktopFiles.h"
#include "App/Relaunch.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Log.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVersionNumber>

namespace {

// An AppImage runs from a mount of itself; the image file is what gets installed.
QString sourceProgram(InstallLocation location)
{
    const QString image = qEnvironmentVariable("APPIMAGE");
    // An APPIMAGE value inherited from another program's environment is ignored unless this copy
    // runs from a mounted image.
    if (location == InstallLocation::dmg && !image.isEmpty())
        return image;
    return runningExecutablePath();
}

// Copies into a temporary file beside the target, then renames, so a half copy never runs.
void installProgram(const QString& source, const QString& target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString partial = target + QStringLiteral(".partial");
    // QFile::copy does not overwrite, so a leftover from an interrupted attempt has to go first.
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        throw std::runtime_error(QStringLiteral("cannot copy %1 to %2").arg(source, partial).toStdString());
    // Adds the owner's execute bits, since a downloaded file may lack them.
    QFile::setPermissions(partial, QFile::permissions(partial) | QFile::ExeOwner | QFile::ExeUser);
    // QFile::rename refuses an existing target as well.
    QFile::remove(target);
    if (!QFile::rename(partial, target)) {
        QFile::remove(partial);
        throw std::runtime_error(QStringLiteral("cannot place %1").arg(target).toStdString());
    }
}

void install(const MoveToLocalInstall::Destination& destination, InstallLocation location)
{
    installProgram(sourceProgram(location), destination.executable);
    if (!DesktopFiles::write(destination.share, destination.executable))
        throw std::runtime_error("cannot write the desktop entry, icons or metainfo");
    // The marker comes last: it names the new version only once the program and the desktop files
    // are in place.
    if (!JsonFile::writeAtomically(destination.marker, MIRVANE_VERSION, DesktopFiles::readableByAll))
        throw std::runtime_error("cannot write the install marker");
    // Makes the entry the handler of mirvane:// links; without xdg-utils links stay unclaimed.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        // Waits for xdg-mime and ignores its exit code: a failure there does not undo the install.
        QProcess::execute(xdgMime,
            {QStringLiteral("default"), QString::fromLatin1(DesktopFiles::appId) + QStringLiteral(".desktop"),
                QStringLiteral("x-scheme-handler/mirvane")});
    }
}

bool offerMove()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("mirvane"),
        QStringLiteral("Move Mirvane to your applications"), QMessageBox::NoButton);
    box.setInformativeText(QStringLiteral(
        "Mirvane is running from a temporary location, so the desktop can't remember it — sign-in links, "
        "the login item and your shortcuts would point at a copy that may go away.\n\n"
        "Install it into your home folder (~/.local) and reopen from there. This takes a second and "
        "only happens once."));
    QPushButton* move = box.addButton(QStringLiteral("Move & Relaunch"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    box.setDefaultButton(move);
    box.exec();
    // Closing the dialog or pressing Escape is not a click on Move, so it counts as Quit.
    return box.clickedButton() == move;
}

void showManualFallback()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("mirvane"),
        QStringLiteral("Please install Mirvane into your home folder"), QMessageBox::NoButton);
    box.setInformativeText(QStringLiteral("Mirvane couldn't install itself automatically. Quit it, copy the program "
                                          "into ~/.local/bin, then open it from there."));
    box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

namespace MoveToLocalInstall {

Destination destinationIn(const QString& home)
{
    const QString local = home + QStringLiteral("/.local");
    return {local + QStringLiteral("/bin/mirvane"), local + QStringLiteral("/share"),
        local + QStringLiteral("/share/mirvane/installed-version")};
}

std::optional<QString> installedVersion(const Destination& destination)
{
    // A marker without an executable program counts as not installed, so a deleted program can be
    // installed afresh.
    if (!QFileInfo(destination.executable).isExecutable())
        return std::nullopt;
    QFile marker(destination.marker);
    if (!marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(marker.readAll()).trimmed();
}

bool isSameOrNewer(const QString& installed, const QString& running)
{
    const QVersionNumber a = QVersionNumber::fromString(installed);
    const QVersionNumber b = QVersionNumber::fromString(running);
    // A version that cannot be parsed, such as the empty text of an empty marker, counts as older,
    // which leads to the offer to install.
    if (a.isNull() || b.isNull())
        return false;
    return QVersionNumber::compare(a, b) >= 0;
}

bool relocateIfNeeded(const QStringList& pendingURLs)
{
    const InstallLocation location = currentInstallLocation();
    const QString running = runningExecutablePath();
    if (location == InstallLocation::applications || location == InstallLocation::other)
        return false;
    // Being set is enough; the value, even an empty one, does not matter.
    if (qEnvironmentVariableIsSet("MIRVANE_NO_MOVE")) {
        mlog(QStringLiteral("📦 not moving (debug or MIRVANE_NO_MOVE) — running from ") + running);
        return false;
    }
    const Destination destination = destinationIn(QDir::homePath());
    const std::optional<QString> installed = installedVersion(destination);
    // A program without a readable marker is taken as put there by other means and left alone, and
    // this copy runs on from where it is.
    if (!installed && QFileInfo::exists(destination.executable)) {
        mlog(QStringLiteral("📦 not moving: %1 was not installed by mirvane — running from %2")
                 .arg(destination.executable, running));
        return false;
    }
    // With 1.2.0 installed, a running 1.2.0 or 1.1.0 hands over without asking; a running 1.3.0
    // goes on to the offer below.
    if (installed && isSameOrNewer(*installed, QStringLiteral(MIRVANE_VERSION))) {
        mlog(QStringLiteral("📦 %1 is already installed and up to date — launching it instead of %2")
                 .arg(destination.executable, running));
        Relaunch::start(destination.executable, pendingURLs);
        QApplication::quit();
        return true;
    }
    mlog(QStringLiteral("📦 launched from %1 (%2) — offering move to ~/.local").arg(running, toString(location)));
    // Declining ends the program; it does not run on from the temporary location.
    if (!offerMove()) {
        QApplication::quit();
        return true;
    }
    try {
        install(destination, location);
    } catch (const std::exception& error) {
        mlog(QStringLiteral("⚠︎ auto-move failed (%1) — showing manual instructions")
                 .arg(QString::fromUtf8(error.what())));
        // install() may have stopped partway, so nothing is started from the destination.
        showManualFallback();
        QApplication::quit();
        return true;
    }
    mlog(QStringLiteral("✅ moved to %1; relaunching").arg(destination.executable));
    Relaunch::start(destination.executable, pendingURLs);
    QApplication::quit();
    return true;
}

} // namespace MoveToLocalInstall
