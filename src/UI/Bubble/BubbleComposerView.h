#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class BubbleDraftImagePreview;
class QLabel;
class QLineEdit;
class QMimeData;

// The entry line at the bottom of the notes panel: Return hands the trimmed text and the
// pending images (dropped files or image data, up to ten, kept as PNG) to the owner, which
// makes the notes and clears the composer.
class BubbleComposerView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int pendingLimit = 10;
    static constexpr int readLimit = 20;
    static constexpr int previewSide = 56;

    struct PendingImage
    {
        QUuid id;
        QByteArray data;
        QImage image;
    };

    explicit BubbleComposerView(QWidget* parent = nullptr);

    std::function<void(const QString&, const QList<QByteArray>&)> onSubmit;
    std::function<void()> onPreferredHeightChange;
    std::function<void(bool)> onFocusChange;
    // The system beep; tests listen to it.
    std::function<void()> beep;

    void configure(const QString& symbol, const QString& placeholder, const QString& accessibilityLabel);
    void focusField();
    // Ends editing of the field; the text and the pending images stay.
    void resignField();
    void setPendingImages(const QList<PendingImage>& images);
    const QList<PendingImage>& pendingImages() const { return m_pendingImages; }
    const QList<BubbleDraftImagePreview*>& previewViews() const { return m_previewViews; }
    QLineEdit& field() const { return *m_field; }
    QLabel& overflowLabel() const { return *m_overflowLabel; }
    bool isDropTarget() const { return m_isDropTarget; }
    bool isEditing() const { return m_editing; }
    const QString& shownSymbol() const { return m_shownSymbol; }

    // Submits on Return: nothing when the trimmed text is empty and no image is pending.
    void submit();
    // What a drop onto the composer does; true when it took images.
    bool performDrop(const QMimeData& mime);
    // PNG data of the images of dropped files (the first 20), else of the image data itself.
    static QList<QByteArray> pngImages(const QMimeData& mime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setDropTarget(bool on);
    void setEditing(bool editing);
    void layoutChildren();

    QLineEdit* m_field = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_overflowLabel = nullptr;
    QList<PendingImage> m_pendingImages;
    QList<BubbleDraftImagePreview*> m_previewViews;
    QString m_configuredSymbol = QStringLiteral("plus");
    QString m_shownSymbol = QStringLiteral("plus");
    bool m_isDropTarget = false;
    bool m_editing = false;
    std::optional<QList<QByteArray>> m_draggedImages;
};
