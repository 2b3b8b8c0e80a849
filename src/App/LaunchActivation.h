#pragma once

class QProcessEnvironment;

// Whether whoever started the program asked for its window to take the keyboard focus: a
// desktop's menu or launcher hands the program a startup-notification or activation token,
// while a launch at login or from a terminal comes with none.
// NOTE: read it before the QApplication exists; Qt's platforms take the tokens out of the
// environment as they start.
namespace LaunchActivation {

bool requested(const QProcessEnvironment& environment);

} // namespace LaunchActivation
