#pragma once

#include <QString>

class AtspiWorker;

// Answers a desktop's own dialog (GNOME's "Add Keyboard Shortcuts") as the user would, by
// pressing one of its buttons over AT-SPI.
namespace DesktopDialog {

// Presses the button labelled `label` (mnemonic marks aside) in the application whose accessible
// name contains `application`; false while there is no such button.
bool press(AtspiWorker& worker, const QString& application, const QString& label);

} // namespace DesktopDialog
