#pragma once

#include <QImage>
#include <QPointer>
#include <QString>

class BubbleImageViewerPanel;
class QWidget;

// The one image viewer: each `show` closes the open viewer and opens its own, centred on the
// screen of `sourceWindow` (else the primary screen).
namespace BubbleImageViewer {

void show(const QImage& image, const QString& filePath, QWidget* sourceWindow, const QString& caption);
// The viewer opened last; it stays here after it was closed until the next `show`.
BubbleImageViewerPanel* panel();

} // namespace BubbleImageViewer
