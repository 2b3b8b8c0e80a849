#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;

// The viewer's content: the image scaled with its aspect ratio kept, the caption and
// "Open Original", which opens the file in the desktop's default application for it.
class BubbleImageViewerContentView : public QWidget
{
    Q_OBJECT

public:
    BubbleImageViewerContentView(
        const QImage& image, const QString& filePath, const QString& caption, QWidget* parent = nullptr);

    QRect imageFrame() const;
    QLabel& captionLabel() const { return *m_captionLabel; }
    QPushButton& openButton() const { return *m_openButton; }
    const QString& filePath() const { return m_filePath; }
    void openInPreview();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    QString m_filePath;
    QString m_caption;
    QLabel* m_captionLabel = nullptr;
    QPushButton* m_openButton = nullptr;
};
