/*
 * Shows one note as a card with its buttons, optional picture and in-place editor, and keeps a
 * copy of the note in m_note. Actions change that copy and the store, restyle the card and then
 * call onStateChanged so that the owner can lay out again. Size and position come from one chain:
 * usesTopStrip() picks the arrangement, textGeometry() the text width, and heightForCardWidth()
 * and textFrame() the matching heights. Mouse input ends as an edit, a picture view, a drag out of
 * the list or a board drag, depending on movement and on m_boardColumns.
 */
#include "UI/Bubble/BubbleCardView.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "Platform/Foundation/Text.h"
#include "UI/Bubble/BubbleActionButton.h"
#include "UI/Bubble/BubbleImageViewer.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Kit/PanelFocusCoordinator.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Theme/ThemeFonts.h"

#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QDrag>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The least text height, so an empty or very low line still gets a row in the card.
constexpr int minTextHeight = 17;
// In pixels, and it must be exceeded: a move of (4, 0) is still a click, while (3, 3) is about
// 4.24 and starts a drag.
constexpr int dragThreshold = 4;

QString textOrImageNote(const QString& text, bool imageNote)
{
    return imageNote && text.isEmpty() ? QStringLiteral("Image note") : text;
}

} // namespace

BubbleCardView::BubbleCardView(
    const BubbleNote& note, BubbleNotesStore& store, QWidget* parent, const QIcon& sourceIcon)
    : QWidget(parent)
    , m_store(store)
    , m_note(note)
    , m_sourceIcon(sourceIcon)
{
    setObjectName(QStringLiteral("bubbleCard"));
    setMouseTracking(true);
    if (note.imageFileName) {
        m_imageURL = store.imageURL(note);
        if (m_imageURL) {
            QFile file(*m_imageURL);
            if (file.open(QIODevice::ReadOnly)) {
                // The file's bytes are kept beside the decoded picture, because copying and
                // dragging hand them out without encoding again.
                m_imageData = file.readAll();
                m_image = QImage::fromData(m_imageData);
            }
        }
    }
    // Creates the buttons that the two style methods use, so it has to run first.
    configureContents();
    applyDoneStyle();
    applyPinnedStyle();
}

BubbleCardView::~BubbleCardView() = default;

void BubbleCardView::configureContents()
{
    // The button callbacks hold a QPointer, so they do nothing once the card is gone.
    QPointer<BubbleCardView> self(this);
    const auto weakly = [self](void (BubbleCardView::*action)()) {
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    m_checkbox = new BubbleActionButton(
        QStringLiteral("circle"), QStringLiteral("Mark done"), weakly(&BubbleCardView::toggleDone), this);
    m_checkbox->setObjectName(QStringLiteral("cardCheckbox"));
    m_starButton = new BubbleActionButton(
        QStringLiteral("star"), QStringLiteral("Favorite"), weakly(&BubbleCardView::togglePinned), this);
    m_starButton->setObjectName(QStringLiteral("cardStar"));
    m_copyButton = new BubbleActionButton(
        QStringLiteral("doc.on.doc"), QStringLiteral("Copy note"), weakly(&BubbleCardView::copyNote), this);
    m_copyButton->setObjectName(QStringLiteral("cardCopy"));
    m_removeButton = new BubbleActionButton(
        QStringLiteral("xmark"), QStringLiteral("Remove note"),
        [self] {
            if (self && self->onConsumed)
                self->onConsumed();
        },
        this);
    m_removeButton->setObjectName(QStringLiteral("cardRemove"));
    // The resting opacities, the same values updateVisualState() uses when the pointer is
    // elsewhere.
    m_checkbox->setOpacity(0.75);
    m_starButton->setOpacity(m_note.pinned ? 1 : 0.55);
    m_copyButton->setOpacity(0);
    m_removeButton->setOpacity(0);
    const QString label = textOrImageNote(m_note.text, hasImage());
    setAccessibleName(m_note.appName ? *m_note.appName + QStringLiteral(": ") + label : label);
    updateHelpText();
}

void BubbleCardView::updateHelpText()
{
    QString tooltip;
    if (m_note.appName)
        tooltip = QStringLiteral("From ") + *m_note.appName + QStringLiteral("\n\n");
    tooltip += textOrImageNote(m_note.text, hasImage()) + QStringLiteral("\n\n");
    QString help;
    // The board case comes before the picture case, so a picture note on the board gets the
    // board's help.
    if (m_boardColumns) {
        tooltip += QStringLiteral("Click to edit · drag it to another column");
        help = QStringLiteral("Click to edit the note, drag it to another column or use the arrow buttons; the copy "
                              "button copies the note");
    } else if (hasImage()) {
        tooltip += QStringLiteral("Click the thumbnail to view it · click the text area to add a caption");
        help = QStringLiteral(
            "Click the image thumbnail to view the full image; click elsewhere on the card to edit its "
            "caption; the copy button copies the note");
    } else {
        tooltip += QStringLiteral("Click to edit · drag into a text field to insert it");
        help = QStringLiteral(
            "Click to edit the note, or drag it into a text field to insert it; the copy button copies the note");
    }
    setToolTip(tooltip);
    setAccessibleDescription(help);
}

void BubbleCardView::applyDoneStyle()
{
    if (m_note.done)
        m_checkbox->setSymbol(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Mark not done"));
    else
        m_checkbox->setSymbol(QStringLiteral("circle"), QStringLiteral("Mark done"));
    m_checkbox->setOverrideTint(m_note.done ? std::optional<QColor>(BubbleTheme::accent()) : std::nullopt);
    // Puts the stored text back into the label, replacing anything typed but not committed.
    m_labelText = m_note.text;
    updateVisualState(false);
    update();
}

void BubbleCardView::applyPinnedStyle()
{
    if (m_note.pinned)
        m_starButton->setSymbol(QStringLiteral("star.fill"), QStringLiteral("Unfavorite"));
    else
        m_starButton->setSymbol(QStringLiteral("star"), QStringLiteral("Favorite"));
    m_starButton->setOverrideTint(m_note.pinned ? std::optional<QColor>(BubbleTheme::accent()) : std::nullopt);
    m_starButton->animateOpacity(m_note.pinned || m_hovering ? 1 : 0.55, true);
}

// Hover wins over the done fill. On the board a done note keeps the normal fill, as its column
// already shows the state.
QColor BubbleCardView::fillColor() const
{
    if (m_hovering)
        return BubbleTheme::rowFillHover();
    if (m_note.done && !m_boardColumns)
        return BubbleTheme::doneFill();
    return BubbleTheme::rowFill();
}

QColor BubbleCardView::borderColor() const
{
    return m_hovering ? BubbleTheme::rowBorderHover() : BubbleTheme::rowBorder();
}

void BubbleCardView::updateVisualState(bool animated)
{
    m_copyButton->animateOpacity(m_hovering ? 1 : 0, animated);
    m_removeButton->animateOpacity(m_hovering ? 1 : 0, animated);
    // A favourite keeps its star at full strength without hover.
    m_starButton->animateOpacity(m_note.pinned || m_hovering ? 1 : 0.55, animated);
    m_checkbox->animateOpacity(m_hovering ? 1 : 0.75, animated);
    update();
}

QFont BubbleCardView::textFont() const
{
    return ThemeFonts::sans(14);
}

// Room kept free for the button row and the text's left offset. Four buttons need 4 * 20 + 3 * 2 +
// 24 = 110, and three, with the checkbox hidden, need 88.
int BubbleCardView::reserve() const
{
    const int buttons = m_checkbox->isHidden() ? 3 : 4;
    return buttons * 20 + (buttons - 1) * 2 + 24;
}

int BubbleCardView::textHeight(int width) const
{
    const QFontMetrics metrics(textFont());
    // The height limit is halved from INT_MAX to leave headroom in the rectangle arithmetic. An
    // empty label is measured as a space and so keeps the height of one line.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width, 1), INT_MAX / 2), Qt::TextWordWrap,
        m_labelText.isEmpty() ? QStringLiteral(" ") : m_labelText);
    return bounds.height();
}

// True puts the text below the button row, false beside it. Boards and pictures always go below.
// During an edit the choice made at its start holds, so the text does not jump sideways while it
// grows.
bool BubbleCardView::usesTopStrip(int width) const
{
    if (m_boardColumns || hasImage())
        return true;
    if (m_editingStrip)
        return *m_editingStrip;
    // One line fits beside the buttons.
    return textHeight(std::max(width - 20 - reserve(), 1)) > 18;
}

BubbleCardView::TextGeometry BubbleCardView::textGeometry(int width) const
{
    if (usesTopStrip(width))
        return {true, 10, std::max(width - 20, 1)};
    // At a width of 300 with four buttons the text is 300 - 20 - 110 = 170 wide and ends at 34 +
    // 170 = 204, exactly where the leftmost button begins.
    return {false, 34, std::max(width - 20 - reserve(), 1)};
}

// Must agree with textFrame(), since the sums are its top offset plus the text plus 8 px below. A
// caption gives 135 + text + 8; a picture alone gives 32 + 96 + 8 = 136. The board adds 24 px for
// the arrow buttons. Beside the buttons, 17 px of text gives max(26, 28) + 8 = 36.
int BubbleCardView::heightForCardWidth(int width) const
{
    const TextGeometry geometry = textGeometry(width);
    const int textH = std::max(textHeight(geometry.width), minTextHeight);
    if (hasImage()) {
        const int height = !m_note.text.isEmpty() || isEditing() ? textH + 143 : 136;
        return m_boardColumns ? height + 24 : height;
    }
    if (m_boardColumns)
        return textH + 64;
    if (geometry.topStrip)
        return textH + 40;
    return std::max(textH + 9, 28) + 8;
}

QRect BubbleCardView::textFrame() const
{
    const TextGeometry geometry = textGeometry(width());
    const int y = hasImage() ? 135 : geometry.topStrip ? 32 : 9;
    int height = std::max(textHeight(geometry.width), minTextHeight);
    // A picture without a caption has no text row until editing starts; paintEvent() skips the
    // text at height 0.
    if (hasImage() && m_note.text.isEmpty() && !isEditing())
        height = 0;
    return QRect(geometry.x, y, geometry.width, height);
}

QRect BubbleCardView::thumbnailFrame() const
{
    if (!hasImage())
        return {};
    // At most 144 px wide, less in a narrow card: a 101 px column leaves 81.
    return QRect(10, 32, std::min(std::max(width() - 20, 1), 144), 96);
}

void BubbleCardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void BubbleCardView::layoutChildren()
{
    // Fills the row from the right edge and skips hidden buttons, so the star takes the checkbox's
    // place on the board. A width of 300 gives x = 270, 248, 226 and 204.
    int x = width() - 30;
    for (BubbleActionButton* button : {m_checkbox, m_starButton, m_copyButton, m_removeButton}) {
        if (button->isHidden())
            continue;
        button->setGeometry(x, 8, 20, 20);
        x -= 22;
    }
    if (m_editor)
        m_editor->setGeometry(textFrame());
    if (m_moveLeftButton && m_moveRightButton) {
        m_moveLeftButton->setGeometry(10, height() - 28, 20, 20);
        m_moveRightButton->setGeometry(33, height() - 28, 20, 20);
    }
    update();
}

bool BubbleCardView::isEditing() const
{
    // isHidden() looks at the editor's own flag, so the answer does not depend on the window being
    // shown. The editor is kept after an edit and merely hidden.
    return m_editor && !m_editor->isHidden();
}

// A column count puts the card on the board, and no value takes it off again. The arrow buttons
// are made at the first call and kept. Visibility is set before layoutChildren(), which skips
// hidden buttons.
void BubbleCardView::setBoardControls(std::optional<int> columnCount)
{
    m_boardColumns = columnCount;
    if (!m_moveLeftButton) {
        QPointer<BubbleCardView> self(this);
        m_moveLeftButton = new BubbleActionButton(
            QStringLiteral("chevron.left"), QStringLiteral("Move to previous column"),
            [self] {
                if (self)
                    self->moveColumn(-1);
            },
            this);
        m_moveLeftButton->setObjectName(QStringLiteral("cardMoveLeft"));
        m_moveRightButton = new BubbleActionButton(
            QStringLiteral("chevron.right"), QStringLiteral("Move to next column"),
            [self] {
                if (self)
                    self->moveColumn(1);
            },
            this);
        m_moveRightButton->setObjectName(QStringLiteral("cardMoveRight"));
    }
    m_moveLeftButton->setVisible(columnCount.has_value());
    m_moveRightButton->setVisible(columnCount.has_value());
    // Done is a column on the board.
    m_checkbox->setVisible(!columnCount);
    // Runs after m_boardColumns is set, because colours and strike-out depend on it.
    applyDoneStyle();
    updateHelpText();
    if (columnCount) {
        // With three columns, index 0 disables the left arrow and index 2 the right one.
        const bool left = m_note.columnIndex > 0;
        const bool right = m_note.columnIndex < *columnCount - 1;
        m_moveLeftButton->setEnabled(left);
        m_moveRightButton->setEnabled(right);
        m_moveLeftButton->setOpacity(left ? 0.75 : 0.28);
        m_moveRightButton->setOpacity(right ? 0.75 : 0.28);
    }
    layoutChildren();
}

void BubbleCardView::setLifted(bool lifted)
{
    m_lifted = lifted;
    if (lifted) {
        if (!m_shadow) {
            m_shadow = new QGraphicsDropShadowEffect(this);
            m_shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.45f));
            m_shadow->setBlurRadius(12);
            m_shadow->setOffset(0, 4);
            setGraphicsEffect(m_shadow);
        }
    } else if (m_shadow) {
        // Removing the effect makes Qt delete it, so the pointer has to be cleared too.
        setGraphicsEffect(nullptr);
        m_shadow = nullptr;
    }
    update();
}

// Takes over the column and the done state, not the text or the favourite mark. It leaves the
// arrow buttons alone, so callers on the board follow it with setBoardControls(). A note that is
// no longer in the store changes nothing.
void BubbleCardView::syncFromStore()
{
    for (const BubbleNote& note : m_store.notes()) {
        if (note.id != m_note.id)
            continue;
        m_note.columnIndex = note.columnIndex;
        if (note.done != m_note.done) {
            m_note.done = note.done;
            applyDoneStyle();
        }
        return;
    }
}

void BubbleCardView::toggleDone()
{
    m_note.done = !m_note.done;
    m_store.setDone(m_note.id, m_note.done);
    applyDoneStyle();
    // The store may have moved the note to another column.
    syncFromStore();
    if (onStateChanged)
        onStateChanged();
}

void BubbleCardView::togglePinned()
{
    m_note.pinned = !m_note.pinned;
    m_store.setPinned(m_note.id, m_note.pinned);
    applyPinnedStyle();
    if (onStateChanged)
        onStateChanged();
}

void BubbleCardView::copyNote()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* mime = new QMimeData;
    if (hasImage()) {
        // Only the image: the text would make a paste target choose it over the picture.
        mime->setData(QStringLiteral("image/png"), m_imageData);
        // TIFF is an extra format, offered when Qt has a writer for it and the conversion
        // succeeds.
        if (QImageWriter::supportedImageFormats().contains("tiff")) {
            QByteArray tiff;
            QBuffer buffer(&tiff);
            buffer.open(QIODevice::WriteOnly);
            if (m_image.save(&buffer, "TIFF"))
                mime->setData(QStringLiteral("image/tiff"), tiff);
        }
    } else {
        mime->setText(m_note.text);
    }
    // The clipboard takes ownership of the mime data.
    clipboard->setMimeData(mime);
    m_copyButton->flashSymbol(QStringLiteral("checkmark"));
}

void BubbleCardView::moveColumn(int step)
{
    if (!m_boardColumns)
        return;
    // At index 2 of three columns a step of +1 is clamped back to 2, and the method returns
    // without a store call.
    const qint64 target = std::clamp<qint64>(m_note.columnIndex + step, 0, *m_boardColumns - 1);
    if (target == m_note.columnIndex)
        return;
    m_store.setColumn(m_note.id, target);
    syncFromStore();
    setBoardControls(m_boardColumns);
    if (onStateChanged)
        onStateChanged();
}

// Runs once, at the first edit; later edits reuse the field.
void BubbleCardView::makeEditor()
{
    m_editor = new DayTextField(QString(), 14, false, Qt::AlignLeft, true, this);
    m_editor->setObjectName(QStringLiteral("cardEditor"));
    m_editor->setAccessibleName(QString());
    m_editor->commitsOnBlur = true;
    m_editor->hide();
    QPointer<BubbleCardView> self(this);
    m_editor->onCommit = [self](const QString&) {
        if (self)
            self->endEditing(true);
    };
    m_editor->onCancel = [self] {
        if (self)
            self->endEditing(false);
    };
    m_editor->onChange = [self](const QString& text) {
        // Text set while the field is still hidden is not a user's change and is ignored.
        if (!self || !self->isEditing())
            return;
        // textHeight() measures m_labelText, so the card's height follows the typing once the
        // owner lays out again.
        self->m_labelText = text;
        if (self->onStateChanged)
            self->onStateChanged();
    };
}

void BubbleCardView::beginEditing()
{
    if (isEditing())
        return;
    // Fixed before the field appears, while the label still holds the stored text.
    m_editingStrip = usesTopStrip(width());
    if (!m_editor)
        makeEditor();
    m_editor->setText(m_note.text);
    // Shown before layoutChildren(), because textFrame() gives an empty caption a height only
    // while isEditing() is true.
    m_editor->show();
    layoutChildren();
    if (focusCoordinator)
        focusCoordinator->editorDidBegin();
    m_editor->beginEditing();
    setCursor(Qt::ArrowCursor);
    updateVisualState(true);
}

// Does nothing when no edit is open, so mouse handlers can call it freely.
void BubbleCardView::endEditing(bool commit)
{
    if (!isEditing() || m_endingEdit)
        return;
    // Ending the field's own editing commits through it; that second call finds this one running.
    m_endingEdit = true;
    const QString trimmed = Text::trimmedWhitespaceAndNewlines(m_editor->text());
    m_editor->endEditing();
    m_editor->hide();
    m_editingStrip.reset();
    m_endingEdit = false;
    // A cancelled, empty or unchanged text does not reach the store. What is stored is trimmed: "
    // Buy milk " becomes "Buy milk".
    if (commit && !trimmed.isEmpty() && trimmed != m_note.text) {
        m_note.text = trimmed;
        m_store.setText(m_note.id, trimmed);
        updateHelpText();
        setAccessibleName(m_note.appName ? *m_note.appName + QStringLiteral(": ") + trimmed : trimmed);
    }
    // The stored text goes back into the label, so a cancelled or empty edit shows the old one.
    applyDoneStyle();
    setCursor(Qt::OpenHandCursor);
    // With the strip choice reset and the field hidden, the card goes back to the arrangement for
    // its stored text.
    layoutChildren();
    if (focusCoordinator)
        focusCoordinator->editorDidEnd();
    if (onStateChanged)
        onStateChanged();
}

void BubbleCardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dragging)
        painter.setOpacity(0.38);
    else if (m_lifted)
        painter.setOpacity(0.96);
    // The inset is half the 0.6 px pen, so the outline stays inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.3, 0.3, -0.3, -0.3);
    QPainterPath shape;
    shape.addRoundedRect(card, 13, 13);
    // A lifted card hides the cards it passes over.
    if (m_lifted)
        painter.fillPath(shape, BubbleTheme::panelBackground());
    painter.fillPath(shape, fillColor());
    painter.setPen(QPen(borderColor(), 0.6));
    painter.drawPath(shape);

    const QRectF iconBox(10, 10, 16, 16);
    if (!m_sourceIcon.isNull()) {
        painter.drawPixmap(iconBox.toRect(), m_sourceIcon.pixmap(16, 16));
    } else {
        const QColor tint = m_hovering ? BubbleTheme::primaryText() : BubbleTheme::secondaryText();
        Pictograms::paintShelf(
            painter, hasImage() ? QStringLiteral("photo") : QStringLiteral("note.text"), iconBox, tint, 1.3);
    }

    if (hasImage()) {
        const QRect thumb = thumbnailFrame();
        const QImage scaled = m_image.scaled(thumb.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Centres the scaled picture in its frame: 200 x 100 scales to 144 x 72 and sits 12 px
        // below the frame's top.
        const QRect placed(thumb.left() + (thumb.width() - scaled.width()) / 2,
            thumb.top() + (thumb.height() - scaled.height()) / 2, scaled.width(), scaled.height());
        // Saved and restored so that the clip and the done dimming do not reach the text.
        painter.save();
        if (m_note.done && !m_boardColumns)
            painter.setOpacity(painter.opacity() * 0.62);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(placed), 8, 8);
        painter.setClipPath(clip);
        painter.drawImage(placed, scaled);
        painter.restore();
    }

    // The editor shows the text during an edit; painting it too would double it.
    if (isEditing())
        return;
    QFont font = textFont();
    const bool struck = m_note.done && !m_boardColumns;
    font.setStrikeOut(struck);
    painter.setFont(font);
    painter.setPen(struck ? BubbleTheme::tertiaryText() : BubbleTheme::primaryText());
    const QRect frame = textFrame();
    if (frame.height() > 0)
        painter.drawText(QRect(frame.x(), frame.y(), frame.width(), frame.height() + 2), Qt::TextWordWrap, m_labelText);
}

void BubbleCardView::updateCursor(QPoint point)
{
    if (isEditing())
        setCursor(Qt::ArrowCursor);
    else if (hasImage() && thumbnailFrame().contains(point))
        setCursor(Qt::PointingHandCursor);
    else
        setCursor(Qt::OpenHandCursor);
}

void BubbleCardView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_mouseDownAt = event->position().toPoint();
    m_dragging = false;
}

void BubbleCardView::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so moves also arrive with no button held, and they set the cursor.
    updateCursor(event->position().toPoint());
    if (!m_pressed || !(event->buttons() & Qt::LeftButton))
        return;
    // A held move commits an open edit first, so the drag carries the new text.
    endEditing(true);
    const QPoint delta = event->position().toPoint() - m_mouseDownAt;
    const bool beyond = std::hypot(double(delta.x()), double(delta.y())) > dragThreshold;
    if (!m_boardColumns) {
        if (!m_dragging && beyond)
            beginNoteDrag();
        return;
    }
    const QPoint inParent = parentWidget() ? mapToParent(event->position().toPoint()) : QPoint();
    // The threshold counts for the start alone. The card moves with the pointer on the board, so
    // the distance in its own coordinates shrinks again.
    if (!m_boardDragging) {
        if (!beyond)
            return;
        m_boardDragging = true;
        if (onBoardDragBegan)
            onBoardDragBegan(*this, inParent);
    }
    if (onBoardDragMoved)
        onBoardDragMoved(*this, inParent);
}

// Checks the outcomes in order: board drag, drag out, click on the thumbnail, and last a click
// that starts editing.
void BubbleCardView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_boardDragging) {
        m_boardDragging = false;
        const QPoint inParent = parentWidget() ? mapToParent(event->position().toPoint()) : QPoint();
        if (onBoardDragEnded)
            onBoardDragEnded(*this, inParent);
        m_dragging = false;
        updateVisualState(true);
        return;
    }
    const bool dragged = m_dragging;
    m_dragging = false;
    updateVisualState(true);
    if (dragged)
        return;
    if (hasImage() && thumbnailFrame().contains(event->position().toPoint())) {
        endEditing(true);
        if (m_imageURL)
            BubbleImageViewer::show(m_image, *m_imageURL, window(), m_note.text);
        return;
    }
    beginEditing();
}

void BubbleCardView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovering = true;
    updateVisualState(true);
}

void BubbleCardView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    updateVisualState(true);
}

void BubbleCardView::beginNoteDrag()
{
    m_dragging = true;
    // The drag's own event loop can take the release, so the press is ended here.
    m_pressed = false;
    update();
    auto* mime = new QMimeData;
    if (hasImage())
        mime->setData(QStringLiteral("image/png"), m_imageData);
    else
        mime->setText(m_note.text);
    QPointer<BubbleCardView> self(this);
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // m_dragging is already set, so the picture under the pointer is painted at the same 0.38
    // opacity.
    drag->setPixmap(grab());
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    // exec() blocks while other events run, and the card may be deleted meanwhile; its members
    // must not be touched before this check.
    if (!self)
        return;
    m_dragging = false;
    update();
    // The last argument is true when a target took the drop.
    if (onDragEnded)
        onDragEnded(*this, QCursor::pos(), action != Qt::IgnoreAction);
}
