/*
 * Opens a note's image in a window of its own and keeps the current window in a function-local
 * static pointer. `show` retires the window held there, builds the next one around a content view,
 * centres it and stores it before showing it.
 */
#include "UI/Bubble/BubbleImageViewer.h"

#include "UI/Bubble/BubbleImageViewerContentView.h"
#include "UI/Bubble/BubbleImageViewerPanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace {

// A QPointer clears itself when its widget is deleted, so `panel()` then gives null rather than a
// dangling pointer.
QPointer<BubbleImageViewerPanel>& openPanel()
{
    static QPointer<BubbleImageViewerPanel> panel;
    return panel;
}

} // namespace

namespace BubbleImageViewer {

BubbleImageViewerPanel* panel()
{
    return openPanel();
}

void show(const QImage& image, const QString& filePath, QWidget* sourceWindow, const QString& caption)
{
    if (BubbleImageViewerPanel* old = openPanel()) {
        old->close();
        old->deleteLater();
    }
    auto* viewer = new BubbleImageViewerPanel;
    viewer->setWindowTitle(caption.isEmpty() ? QStringLiteral("Image note") : caption);
    auto* layout = new QVBoxLayout(viewer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new BubbleImageViewerContentView(image, filePath, caption, viewer));
    QScreen* screen = sourceWindow ? sourceWindow->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // QRect::center() rounds down: an area 1920 px wide from x 0 gives 959, and 959 + 0.5 -
        // 380 = 579.5 floors to 579.
        viewer->move(int(std::floor(area.center().x() + 0.5 - BubbleImageViewerPanel::defaultWidth / 2.0)),
            int(std::floor(area.center().y() + 0.5 - BubbleImageViewerPanel::defaultHeight / 2.0)));
    }
    openPanel() = viewer;
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

} // namespace BubbleImageViewer
