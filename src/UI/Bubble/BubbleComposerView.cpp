/*
 * Collects a draft of one text line plus pending images and hands both to `onSubmit`, leaving the
 * draft itself untouched. Offered images become PNG bytes on drag enter and wait in
 * `m_draggedImages` until the drop or leave, so one drag is read once. Changes to the pending
 * images go through `setPendingImages`, which rebuilds the previews and lays them out. Clicks,
 * focus events and Escape meet in `setEditing`, which reports the editing state to the owner.
 */
#include "UI/Bubble/BubbleComposerView.h"

#include "Platform/Foundation/Text.h"
#include "UI/Bubble/BubbleDraftImagePreview.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Theme/ThemeFonts.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int previewStep = 64;
// The overflow label's 38 pixels plus a gap of 8, kept free after a preview that has others behind
// it.
constexpr int overflowReserve = 46;
constexpr int overflowWidth = 38;

// Gives no value for a null image or a failed encoding, so callers can skip an unreadable file
// without a separate check.
std::optional<QByteArray> pngOf(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    return png;
}

void setTextColour(QWidget& widget, const QColor& colour)
{
    QPalette colours = widget.palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget.setPalette(colours);
}

} // namespace

BubbleComposerView::BubbleComposerView(QWidget* parent)
    : QWidget(parent)
    , beep([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("bubbleComposerView"));
    setAcceptDrops(true);
    setCursor(Qt::IBeamCursor);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("bubbleComposer"));
    m_field->setFrame(false);
    // With drops refused by the line edit, an image dragged over it reaches this widget's own drag
    // handlers.
    m_field->setAcceptDrops(false);
    m_field->setToolTip(QStringLiteral("Type a note, or drop one or more images here"));
    QPalette colours = m_field->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, BubbleTheme::primaryText());
    colours.setColor(QPalette::PlaceholderText, BubbleTheme::tertiaryText());
    m_field->setPalette(colours);
    m_field->setFont(ThemeFonts::sans(13));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &BubbleComposerView::submit);

    m_hint = new QLabel(QStringLiteral("↵"), this);
    m_hint->setToolTip(QStringLiteral("Press return to add"));
    m_hint->setFont(ThemeFonts::sans(12, QFont::Medium));
    m_hint->setAlignment(Qt::AlignCenter);
    setTextColour(*m_hint, BubbleTheme::faintText());

    m_overflowLabel = new QLabel(this);
    m_overflowLabel->setObjectName(QStringLiteral("composerOverflow"));
    m_overflowLabel->setFont(ThemeFonts::sans(11, QFont::DemiBold));
    m_overflowLabel->setAlignment(Qt::AlignCenter);
    setTextColour(*m_overflowLabel, BubbleTheme::secondaryText());
    m_overflowLabel->hide();

    configure(
        QStringLiteral("plus"), QStringLiteral("New note or drop an image…"), QStringLiteral("New note text or image"));
}

void BubbleComposerView::configure(const QString& symbol, const QString& placeholder, const QString& accessibilityLabel)
{
    m_configuredSymbol = symbol;
    // During a drag the drop symbol stays up; `setDropTarget` brings in the newly configured one
    // when the drag ends.
    if (!m_isDropTarget)
        m_shownSymbol = symbol;
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(accessibilityLabel);
    update();
}

void BubbleComposerView::focusField()
{
    if (!window() || window() == this)
        return;
    // Editing is reported before activation because the panel holds no keyboard until an editor
    // asks for it. The FocusIn that follows finds the state already set and reports nothing more.
    setEditing(true);
    window()->activateWindow();
    m_field->setFocus(Qt::OtherFocusReason);
    m_field->setCursorPosition(int(m_field->text().size()));
    m_field->deselect();
}

void BubbleComposerView::resignField()
{
    if (m_field->hasFocus())
        m_field->clearFocus();
    // Clearing the focus normally gets here through FocusOut already; this call covers a field
    // that was marked as editing but never had the focus.
    setEditing(false);
}

void BubbleComposerView::setEditing(bool editing)
{
    // A single click can arrive here from both the press and FocusIn, so the guard keeps it to one
    // `onFocusChange` call.
    if (editing == m_editing)
        return;
    m_editing = editing;
    if (onFocusChange)
        onFocusChange(editing);
}

void BubbleComposerView::mousePressEvent(QMouseEvent*)
{
    // A click anywhere on the strip, previews included, goes to the field.
    focusField();
}

bool BubbleComposerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The panel holds no keyboard until an editor asks for it, so a click on the field
            // is what starts editing.
            setEditing(true);
            break;
        case QEvent::FocusIn:
            setEditing(true);
            break;
        case QEvent::FocusOut:
            // Opening a popup such as the field's context menu takes the focus only for a while,
            // so editing goes on.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                setEditing(false);
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                resignField();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BubbleComposerView::submit()
{
    const QString text = Text::trimmedWhitespaceAndNewlines(m_field->text());
    // Images alone are enough to submit, with an empty text; whitespace alone is not.
    if (text.isEmpty() && m_pendingImages.isEmpty())
        return;
    QList<QByteArray> images;
    for (const PendingImage& pending : std::as_const(m_pendingImages))
        images.append(pending.data);
    if (onSubmit)
        onSubmit(text, images);
}

void BubbleComposerView::setPendingImages(const QList<PendingImage>& images)
{
    const bool hadImages = !m_pendingImages.isEmpty();
    m_pendingImages = images;
    for (BubbleDraftImagePreview* preview : std::as_const(m_previewViews)) {
        preview->hide();
        // The call may come from this preview's own `onRemove`, so deleting it at once would
        // destroy an object whose code is still running. It is hidden first because the deletion
        // waits for the event loop.
        preview->deleteLater();
    }
    m_previewViews.clear();
    for (const PendingImage& pending : images) {
        auto* preview = new BubbleDraftImagePreview(pending.image, this);
        QPointer<BubbleComposerView> self(this);
        const QUuid id = pending.id;
        preview->onRemove = [self, id] {
            if (!self)
                return;
            QList<PendingImage> rest = self->m_pendingImages;
            // Matching by id rather than position removes the right image whatever else has
            // changed in the list.
            rest.removeIf([&id](const PendingImage& image) { return image.id == id; });
            self->setPendingImages(rest);
        };
        preview->show();
        m_previewViews.append(preview);
    }
    if (images.isEmpty())
        m_overflowLabel->hide();
    layoutChildren();
    // Only the step between no images and some changes the preferred height: going from none to
    // two or from one to none reports it, going from two to three does not.
    if (hadImages != !images.isEmpty() && onPreferredHeightChange)
        onPreferredHeightChange();
}

QList<QByteArray> BubbleComposerView::pngImages(const QMimeData& mime)
{
    QList<QByteArray> pngs;
    int examined = 0;
    for (const QUrl& url : mime.urls()) {
        if (!url.isLocalFile())
            continue;
        // Counts local files tried, not images found, so a drop of many other files also stops at
        // the limit.
        if (++examined > readLimit)
            break;
        QImageReader reader(url.toLocalFile());
        if (const auto png = pngOf(reader.read()))
            pngs.append(*png);
    }
    // Raw image data is a fallback only; a drag offering both files and image data would otherwise
    // add the same picture twice.
    if (!pngs.isEmpty())
        return pngs;
    // Image data that is not a file, such as an image copied from another application.
    if (mime.hasFormat(QStringLiteral("image/png"))) {
        if (const auto png = pngOf(QImage::fromData(mime.data(QStringLiteral("image/png")), "PNG")))
            pngs.append(*png);
    } else if (mime.hasImage()) {
        if (const auto png = pngOf(qvariant_cast<QImage>(mime.imageData())))
            pngs.append(*png);
    }
    return pngs;
}

bool BubbleComposerView::performDrop(const QMimeData& mime)
{
    // After a drag enter the images are already read; a direct call without one reads them here.
    const QList<QByteArray> offered = m_draggedImages ? *m_draggedImages : pngImages(mime);
    // Drag state is cleared ahead of the early returns, so a refused drop does not leave the
    // highlight or old images behind.
    m_draggedImages.reset();
    setDropTarget(false);
    if (offered.isEmpty())
        return false;
    if (m_pendingImages.size() >= pendingLimit) {
        beep();
        return false;
    }
    const qsizetype room = pendingLimit - m_pendingImages.size();
    QList<PendingImage> accepted;
    for (const QByteArray& png : offered.mid(0, room)) {
        const QImage image = QImage::fromData(png, "PNG");
        if (!image.isNull())
            accepted.append(PendingImage {QUuid::createUuid(), png, image});
    }
    if (accepted.isEmpty())
        return false;
    setPendingImages(m_pendingImages + accepted);
    // With one place left and three images offered, the first is added and the beep tells that
    // others were left out; the drop still counts as taken.
    if (accepted.size() < offered.size())
        beep();
    focusField();
    return true;
}

void BubbleComposerView::setDropTarget(bool on)
{
    if (on == m_isDropTarget)
        return;
    m_isDropTarget = on;
    m_shownSymbol = on ? QStringLiteral("photo.badge.plus") : m_configuredSymbol;
    update();
}

void BubbleComposerView::dragEnterEvent(QDragEnterEvent* event)
{
    // When the draft is full the list is set but empty, which refuses the drag without decoding
    // anything.
    m_draggedImages = m_pendingImages.size() < pendingLimit ? pngImages(*event->mimeData()) : QList<QByteArray>();
    setDropTarget(!m_draggedImages->isEmpty());
    if (m_isDropTarget) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BubbleComposerView::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves arrive in quick succession, so they reuse the answer found on entry.
    if (m_isDropTarget) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BubbleComposerView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_draggedImages.reset();
    setDropTarget(false);
}

void BubbleComposerView::dropEvent(QDropEvent* event)
{
    if (performDrop(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void BubbleComposerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BubbleComposerView::layoutChildren()
{
    const int w = width();
    const int h = height();
    const int rowY = int(std::floor(h - 31.0));
    m_hint->setGeometry(w - 26, rowY, 16, 16);
    const int fieldHeight = m_field->sizeHint().height();
    // The field is centred on h - 23, the middle of the 16-pixel hint starting at h - 31. With
    // height 46 and a field 20 high, it starts at y 13.
    m_field->setGeometry(
        38, int(std::floor(h - 23 - std::ceil(fieldHeight) / 2.0)), std::max(0, w - 26 - 8 - 38), fieldHeight);

    // Previews go in order; once one does not fit, it and the rest are counted by the overflow
    // label, which always follows the last shown preview.
    int x = 12;
    int hidden = 0;
    for (qsizetype index = 0; index < m_previewViews.size(); ++index) {
        BubbleDraftImagePreview* preview = m_previewViews.at(index);
        const bool last = index == m_previewViews.size() - 1;
        // At width 200 a preview with others behind it must end by x 142, while the last may run
        // to 188 because no label has to follow it.
        const bool fits = hidden == 0 && x + previewSide + (last ? 0 : overflowReserve) <= w - 12;
        if (!fits) {
            preview->hide();
            ++hidden;
            continue;
        }
        preview->setGeometry(x, 7, previewSide, previewSide);
        preview->show();
        x += previewStep;
    }
    if (hidden == 0) {
        m_overflowLabel->hide();
    } else {
        m_overflowLabel->setText(QStringLiteral("+") + QString::number(hidden));
        // The label takes the place of the first hidden preview, but at width 200 starts no
        // further right than 150, which keeps the 12-pixel margin.
        m_overflowLabel->setGeometry(std::min(w - 12 - overflowWidth, x), 7, overflowWidth, previewSide);
        m_overflowLabel->show();
    }
    update();
}

void BubbleComposerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_isDropTarget) {
        QColor fill = BubbleTheme::accent();
        fill.setAlphaF(0.12f);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(BubbleTheme::accent(), 1));
        painter.drawPath(shape);
    } else {
        painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.1f));
    }
    // Shares its row with the hint and is measured from the bottom, so extra height for previews
    // opens up above it.
    const QRectF icon(13, std::floor(height() - 31.0), 16, 16);
    Pictograms::paintShelf(
        painter, m_shownSymbol, icon, m_isDropTarget ? BubbleTheme::accent() : BubbleTheme::secondaryText(), 1.6);
}
