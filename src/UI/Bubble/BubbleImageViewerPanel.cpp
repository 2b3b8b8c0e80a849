/*
 * Sets up the viewer's top-level window with its start size, smallest size and dark ground, and
 * turns Esc into a close.
 */
#include "UI/Bubble/BubbleImageViewerPanel.h"

#include <QKeyEvent>

BubbleImageViewerPanel::BubbleImageViewerPanel()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("bubbleImageViewer"));
    // Closing hides the window without deleting it; `BubbleImageViewer::show` deletes it when the
    // next one opens.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(defaultWidth, defaultHeight);
    setMinimumSize(380, 280);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgbF(0.075f, 0.065f, 0.055f));
    setPalette(colours);
    setAutoFillBackground(true);
}

void BubbleImageViewerPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
