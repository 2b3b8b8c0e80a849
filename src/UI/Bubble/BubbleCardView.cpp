#include "UI/Bubble/BubbleCardView.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "UI/Bubble/BubbleTheme.h"

#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QFontMetrics>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

constexpr int padding = 9;
constexpr int imageHeight = 96;

} // namespace

BubbleCardView::BubbleCardView(const BubbleNote& note, BubbleNotesStore& store, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_note(note)
{
    setObjectName(QStringLiteral("bubbleCard"));
    setAccessibleName(note.text);
    if (const auto path = store.imageURL(note)) {
        QFile file(*path);
        if (file.open(QIODevice::ReadOnly)) {
            m_imageData = file.readAll();
            m_image = QImage::fromData(m_imageData, "PNG");
        }
    }
}

void BubbleCardView::syncFromStore()
{
    for (const BubbleNote& note : m_store.notes()) {
        if (note.id == m_note.id) {
            m_note = note;
            update();
            return;
        }
    }
}

QFont BubbleCardView::textFont() const
{
    QFont font = this->font();
    font.setPixelSize(13);
    return font;
}

int BubbleCardView::heightForCardWidth(int width) const
{
    int height = 0;
    if (hasImage())
        height += imageHeight + (m_note.text.isEmpty() ? 0 : 6);
    if (!m_note.text.isEmpty() || !hasImage()) {
        const QFontMetrics metrics(textFont());
        const QRect bounds
            = metrics.boundingRect(QRect(0, 0, std::max(width - 2 * padding, 1), 10000), Qt::TextWordWrap, m_note.text);
        height += bounds.height();
    }
    return std::max(height + 2 * padding, 28) + 8;
}

void BubbleCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -8.5);
    painter.setPen(QPen(BubbleTheme::rowBorder(), 1));
    painter.setBrush(m_note.done ? BubbleTheme::doneFill() : BubbleTheme::rowFill());
    painter.drawRoundedRect(card, 10, 10);
    int y = padding;
    if (hasImage()) {
        const QRect imageBox(padding, y, width() - 2 * padding, imageHeight);
        const QImage scaled = m_image.scaled(imageBox.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPoint(imageBox.left(), imageBox.top() + (imageBox.height() - scaled.height()) / 2), scaled);
        y += imageHeight + 6;
    }
    painter.setFont(textFont());
    painter.setPen(m_note.done ? BubbleTheme::tertiaryText() : BubbleTheme::primaryText());
    painter.drawText(QRect(padding, y, width() - 2 * padding, height() - y - 8), Qt::TextWordWrap, m_note.text);
}

void BubbleCardView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pressPoint = event->globalPosition().toPoint();
}

void BubbleCardView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_pressPoint;
    if (std::hypot(double(delta.x()), double(delta.y())) > 4.0) {
        m_pressed = false;
        beginNoteDrag();
    }
}

void BubbleCardView::beginNoteDrag()
{
    m_dragging = true;
    auto* mime = new QMimeData;
    if (hasImage())
        mime->setData(QStringLiteral("image/png"), m_imageData);
    else
        mime->setText(m_note.text);
    QPointer<BubbleCardView> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    if (!self)
        return;
    m_dragging = false;
    update();
    if (onDragEnded)
        onDragEnded(*this, QCursor::pos(), action != Qt::IgnoreAction);
}
