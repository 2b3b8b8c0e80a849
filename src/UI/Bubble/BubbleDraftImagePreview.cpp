/*
 * Draws one image scaled to fit a rounded tile and keeps a remove button in its top right corner.
 * Removal is only reported through onRemove; the tile does not delete itself.
 */
#include "UI/Bubble/BubbleDraftImagePreview.h"

#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

BubbleDraftImagePreview::BubbleDraftImagePreview(const QImage& image, QWidget* parent)
    : QWidget(parent)
    , m_image(image)
{
    setObjectName(QStringLiteral("draftImagePreview"));
    setAccessibleName(QStringLiteral("Unsaved image attachment"));
    m_removeButton = new BubbleActionButton(
        QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove image from this note"), [this] { removePressed(); },
        this);
    m_removeButton->setObjectName(QStringLiteral("draftImageRemove"));
    m_removeButton->setOverrideTint(QColor::fromRgbF(1, 1, 1, 0.92f));
}

void BubbleDraftImagePreview::removePressed()
{
    if (onRemove)
        onRemove();
}

void BubbleDraftImagePreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Leaves one pixel at the top and right: in a 56 wide tile the button spans x 35 to 55.
    m_removeButton->setGeometry(width() - 21, 1, 20, 20);
}

void BubbleDraftImagePreview::mousePressEvent(QMouseEvent* event)
{
    // The composer under it takes the click.
    event->ignore();
}

void BubbleDraftImagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    // The inset is half the 0.6 pen width, so the border stroke stays inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3), 8, 8);
    painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.22f));
    painter.save();
    painter.setClipPath(shape);
    // The whole image is fitted and centred: 400 by 200 in a 56 by 56 tile becomes 56 by 28, drawn
    // at y = 14.
    const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled), m_image);
    painter.restore();
    painter.setPen(QPen(BubbleTheme::rowBorder(), 0.6));
    painter.drawPath(shape);
}
