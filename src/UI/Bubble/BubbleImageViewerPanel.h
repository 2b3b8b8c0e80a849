#pragma once

#include <QWidget>

// The image viewer's window; Esc closes it.
class BubbleImageViewerPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int defaultWidth = 760;
    static constexpr int defaultHeight = 560;

    BubbleImageViewerPanel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
