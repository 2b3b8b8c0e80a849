#pragma once

#include <QByteArray>
#include <QColor>
#include <QFileDevice>
#include <QList>
#include <QString>

// The files that make Mirvane an application of the desktop: its desktop entry (which also
// claims mirvane:// links), its icons in the hicolor theme and its AppStream metainfo. The
// self-install into ~/.local and the build's install rules both write them from here.
namespace DesktopFiles {

// The application's id, which names its desktop entry and its metainfo; desktops that bind
// shortcuts only for an application they know (GNOME) want it in reverse-DNS form.
constexpr const char* appId = "app.mirvane.mirvane";

// The desktop reads these files as any user: owner read/write, everyone read.
constexpr QFileDevice::Permissions readableByAll
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The sides of the icon's sizes in the hicolor theme.
const QList<int>& iconSides();

// The desktop entry that starts `executable` and receives mirvane:// callbacks.
QByteArray desktopEntry(const QString& executable);
// The brand mark on a transparent square of `side` pixels, as PNG.
QByteArray iconPng(int side);
QByteArray metainfo();

// Below a share folder ("~/.local/share", "/usr/share").
QString desktopEntryPath(const QString& share);
QString iconPath(const QString& share, int side);
// The status item's idle mark, which panels recolour.
QString symbolicIconPath(const QString& share);
// The same in an icon theme folder (laid out as share/icons).
QString symbolicIconPathInTheme(const QString& themeFolder);
QString metainfoPath(const QString& share);

// Writes every file below `share`, each replaced whole; false when one could not be written.
bool write(const QString& share, const QString& executable);

// The icon theme folder (laid out as share/icons) that the running program names to
// StatusNotifier hosts: its own, in the runtime folder, so that it needs no install; empty when
// there is no usable runtime folder.
QString statusIconTheme();
// Writes the idle mark there in `ink`, for hosts that draw symbolic icons as they are; false
// when it could not be written.
bool writeStatusIconTheme(const QString& folder, const QColor& ink);

} // namespace DesktopFiles
