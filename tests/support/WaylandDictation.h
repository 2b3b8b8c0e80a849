#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// What the whole-dictation tests under Wayland compositors share: the witnesses of what Mirvane
// did (its history file, its overlay windows on XWayland), the speech played into the test
// session's microphone and the native GTK 4 editor the words go into.
namespace WaylandDictation {

// Standard output of a short command.
QString run(const QString& program, const QStringList& arguments);
QString fileText(const QString& path);
// The text of the newest history entry, empty when there is none.
QString lastHistoryText();
// Starts Mirvane's data afresh and turns its history on, the test's witness of what was said.
bool keepHistory();
// Whether one of Mirvane's overlay windows (the HUD is one) is mapped, as XWayland tells it.
bool overlayShown();
// Plays the fixture sentence into the session's virtual microphone; true once all of it played.
bool speakIntoMicrophone();
// Starts gnome-text-editor as a native Wayland window on `path`, an empty file it creates.
bool startNativeEditor(QProcess& editor, const QString& path);

} // namespace WaylandDictation
