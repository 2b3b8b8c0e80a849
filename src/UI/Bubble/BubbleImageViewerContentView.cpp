/*
 * Paints a note's image on a dark ground above a strip with the caption and the button that opens
 * the file. `imageFrame` sets aside the area for the image, `resizeEvent` puts the label and the
 * button into the strip below it, and `paintEvent` fits the image into the frame as it is at that
 * moment.
 */
#include "UI/Bubble/BubbleImageViewerContentView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

BubbleImageViewerContentView::BubbleImageViewerContentView(
    const QImage& image, const QString& filePath, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_image(image)
    , m_filePath(filePath)
    , m_caption(caption)
{
    setObjectName(QStringLiteral("bubbleImageViewerContent"));
    setAccessibleName(caption.isEmpty() ? QStringLiteral("Note image") : caption);
    m_captionLabel = new QLabel(caption, this);
    m_captionLabel->setObjectName(QStringLiteral("imageViewerCaption"));
    m_captionLabel->setFont(ThemeFonts::sans(13));
    QPalette colours = m_captionLabel->palette();
    colours.setColor(QPalette::WindowText, BubbleTheme::secondaryText());
    m_captionLabel->setPalette(colours);
    m_captionLabel->setVisible(!caption.isEmpty());
    m_openButton = new QPushButton(QStringLiteral("Open Original"), this);
    m_openButton->setObjectName(QStringLiteral("imageViewerOpen"));
    m_openButton->setToolTip(QStringLiteral("Open the original image in its default app"));
    connect(m_openButton, &QPushButton::clicked, this, &BubbleImageViewerContentView::openInPreview);
}

QRect BubbleImageViewerContentView::imageFrame() const
{
    // Margins of 18 px all round plus 44 px below for the strip: a 760x560 view leaves a 724x480
    // frame. The lower bound of 1 keeps the size positive in a tiny view.
    return QRect(18, 18, std::max(width() - 36, 1), std::max(height() - 36 - 44, 1));
}

void BubbleImageViewerContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize button = m_openButton->sizeHint();
    m_openButton->setGeometry(
        width() - 18 - button.width(), height() - 18 - button.height(), button.width(), button.height());
    // The label starts at 18 and ends 18 px before the button, hence x - 36.
    m_captionLabel->setGeometry(18, m_openButton->y(), std::max(m_openButton->x() - 36, 0), m_openButton->height());
    const QFontMetrics metrics(m_captionLabel->font());
    // Elided from the full `m_caption`, not from the label's own text, so a widened view gets the
    // cut words back.
    m_captionLabel->setText(metrics.elidedText(m_caption, Qt::ElideRight, m_captionLabel->width()));
}

void BubbleImageViewerContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.075f, 0.065f, 0.055f));
    if (m_image.isNull())
        return;
    const QRect frame = imageFrame();
    // A 1448x480 image in a 724x480 frame becomes 724x240 and sits 120 px down in it. Smaller
    // images are scaled up as well.
    const QSize scaled = m_image.size().scaled(frame.size(), Qt::KeepAspectRatio);
    const QRect placed(frame.x() + (frame.width() - scaled.width()) / 2,
        frame.y() + (frame.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(placed, m_image);
}

void BubbleImageViewerContentView::openInPreview()
{
    // Nothing is reported when the desktop has no application for the file.
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_filePath));
}
