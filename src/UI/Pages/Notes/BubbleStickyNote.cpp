/*
 * Shows one bubble note as a paper card with its source and time, an optional thumbnail, text that
 * can be clamped, and buttons to copy and delete. The widgets are built once and empty, and
 * refresh() fills them from m_note whenever the note or its expansion changes. Hovering, keyboard
 * focus and the copied state take the lighter path through refreshActions(), which touches just
 * the buttons. Copying and image lookup go to the model and deletion to the bubble controller, so
 * the card itself changes no stored note.
 */
#include "UI/Pages/Notes/BubbleStickyNote.h"

#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Text.h"
#include "UI/AppModel.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/Notes/ClampedText.h"
#include "UI/Pages/Notes/NotePaper.h"
#include "UI/Pages/PageFormats.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PageServices.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr double cornerRadius = 2;
constexpr QSize thumbnailBox(144, 96);

MirvaneButton* actionButton(const QString& symbol, MirvaneButtonVariant variant, QWidget* parent)
{
    auto* button = new MirvaneButton(variant, MirvaneButtonSize::compact, parent);
    Pictograms::setPageIcon(*button, symbol, 12);
    // The margin is added on both sides, which leaves 26 by 26 for the button proper.
    button->setFixedSize(26 + 2 * MirvaneButton::outerMargin, 26 + 2 * MirvaneButton::outerMargin);
    return button;
}

} // namespace

BubbleStickyNote::BubbleStickyNote(PageServices& services, const BubbleNote& note, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_note(note)
{
    setObjectName(QStringLiteral("bubbleStickyNote"));
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(minimumHeight);
    // Must run before refresh(), which uses the child widgets without testing them.
    buildUi();
    refresh();
}

void BubbleStickyNote::buildUi()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 15);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    // The icon and the pictogram after it share one place: refresh() shows the application's icon
    // if there is one, otherwise the pictogram.
    m_appIcon = new QLabel(this);
    m_appIcon->setFixedSize(14, 14);
    m_sourceSymbol = new PictogramView(PictogramFamily::pages, QStringLiteral("note.text"), 10, Theme::muted, this);
    m_sourceSymbol->setBoxSize(QSize(14, 14));
    m_sourceSymbol->setColor(Theme::ink.at(0.32));
    m_time = new PageLabel({}, ThemeFonts::mono(10.5, QFont::DemiBold), Theme::ink.at(0.40), false, this);
    m_time->setObjectName(QStringLiteral("noteTime"));
    m_appName = new PageLabel({}, ThemeFonts::sans(10.5, QFont::Medium), Theme::ink.at(0.34), false, this);
    m_appName->setObjectName(QStringLiteral("noteAppName"));
    m_appName->setElidesText(true);
    header->addWidget(m_appIcon);
    header->addWidget(m_sourceSymbol);
    header->addWidget(m_time);
    header->addWidget(m_appName);
    header->addStretch(1);
    header->addSpacing(6);

    m_actions = new QWidget(this);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(1);
    m_copyButton = actionButton(QStringLiteral("doc.on.doc"), MirvaneButtonVariant::icon, m_actions);
    m_copyButton->setObjectName(QStringLiteral("copyNote"));
    m_deleteButton = actionButton(QStringLiteral("trash"), MirvaneButtonVariant::destructive, m_actions);
    m_deleteButton->setObjectName(QStringLiteral("deleteNote"));
    m_deleteButton->setToolTip(tr("Delete note"));
    m_deleteButton->setAccessibleName(tr("Delete note"));
    actions->addWidget(m_copyButton);
    actions->addWidget(m_deleteButton);
    // The buttons are faded by an effect and not hidden, because a hidden widget cannot take the
    // keyboard focus.
    m_actionsOpacity = new QGraphicsOpacityEffect(m_actions);
    m_actions->setGraphicsEffect(m_actionsOpacity);
    // Focus events go to the button concerned and not to the card, so the card has to listen in to
    // know when to show the actions.
    m_copyButton->installEventFilter(this);
    m_deleteButton->installEventFilter(this);
    header->addWidget(m_actions);
    column->addLayout(header);

    m_thumbnail = new QToolButton(this);
    m_thumbnail->setObjectName(QStringLiteral("noteThumbnail"));
    m_thumbnail->setAutoRaise(true);
    m_thumbnail->setToolTip(tr("View full image"));
    m_thumbnail->setAccessibleName(tr("View full attached image"));
    m_thumbnail->setCursor(Qt::PointingHandCursor);
    column->addSpacing(14);
    column->addWidget(m_thumbnail, 0, Qt::AlignLeft);

    m_text = new ClampedText({}, ThemeFonts::serif(15.5), Theme::ink.at(0.84), maxLines, this);
    m_text->setObjectName(QStringLiteral("noteText"));
    column->addSpacing(14);
    column->addWidget(m_text);
    column->addStretch(1);
    column->addSpacing(18);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(7);
    m_footer = new PageLabel({}, ThemeFonts::mono(10.5, QFont::Medium), Theme::ink.at(0.36), false, this);
    m_footer->setObjectName(QStringLiteral("noteFooter"));
    m_showMore = new QToolButton(this);
    m_showMore->setObjectName(QStringLiteral("showMore"));
    m_showMore->setAutoRaise(true);
    m_showMore->setFont(ThemeFonts::sans(10.5, QFont::DemiBold));
    m_showMore->setCursor(Qt::PointingHandCursor);
    footer->addWidget(m_footer);
    footer->addStretch(1);
    footer->addSpacing(8);
    footer->addWidget(m_showMore);
    column->addLayout(footer);

    connect(m_copyButton, &QAbstractButton::clicked, this, &BubbleStickyNote::copy);
    connect(m_deleteButton, &QAbstractButton::clicked, this, &BubbleStickyNote::remove);
    connect(m_showMore, &QToolButton::clicked, this, &BubbleStickyNote::toggleExpanded);
    connect(m_thumbnail, &QToolButton::clicked, this, [this] {
        // The callback may be unset, and then a click does nothing. The note is read at the time
        // of the click, so a later setNote() is respected.
        if (m_services.showNoteImage)
            m_services.showNoteImage(m_note);
    });
}

void BubbleStickyNote::setNote(const BubbleNote& note)
{
    // An equal note costs no work, such as scaling its image again. With a different one the card
    // keeps its expanded and copied state, as only m_note is replaced.
    if (note == m_note)
        return;
    m_note = note;
    refresh();
}

// Only an image without any words reads "Image"; an image with text shows its word count like any
// other note.
QString BubbleStickyNote::footerLabel(const BubbleNote& note)
{
    const int words = PageFormats::wordCount(note.text);
    if (note.imageFileName && words == 0)
        return QStringLiteral("Image");
    return PageFormats::wordCountLabel(words);
}

QString BubbleStickyNote::footerLabel() const
{
    return footerLabel(m_note);
}

QString BubbleStickyNote::timeLabel() const
{
    return PageFormats::shortTime(m_note.date);
}

bool BubbleStickyNote::hasThumbnail() const
{
    // Asks for the thumbnail's own flag. isVisible() would also be false whenever the card itself
    // is not on screen.
    return !m_thumbnail->isHidden();
}

// Decides by length and not by measured lines, so the answer does not change with the card's
// width. Graphemes are counted, so an emoji made of several code points is one.
bool BubbleStickyNote::offersShowMore() const
{
    return Text::graphemeCount(m_note.text) >= expandableLength;
}

// The copied state counts too, so that the confirmation stays in view when the pointer leaves
// right after the click.
bool BubbleStickyNote::actionsShown() const
{
    return m_hovering || m_copied || m_copyButton->hasFocus() || m_deleteButton->hasFocus();
}

void BubbleStickyNote::refresh()
{
    // A note without an application gets a null icon, which leads to the pictogram just as a
    // failed lookup does.
    const QIcon icon = m_note.appBundleID ? m_services.model.appIcon(*m_note.appBundleID) : QIcon();
    m_appIcon->setVisible(!icon.isNull());
    if (!icon.isNull())
        m_appIcon->setPixmap(icon.pixmap(QSize(14, 14), devicePixelRatioF()));
    m_sourceSymbol->setVisible(icon.isNull());
    m_sourceSymbol->setName(m_note.imageFileName ? QStringLiteral("photo") : QStringLiteral("note.text"));

    m_time->setText(timeLabel());
    // The name can be absent or empty, and both hide the label.
    const bool named = m_note.appName && !m_note.appName->isEmpty();
    m_appName->setVisible(named);
    m_appName->setText(named ? *m_note.appName : QString());
    setAccessibleDescription(m_note.appName ? QStringLiteral("From ") + *m_note.appName : QString());

    const QImage image = m_services.model.bubbleNoteImage(m_note);
    m_thumbnail->setVisible(!image.isNull());
    if (!image.isNull()) {
        // Fits the image into the box in its own proportions: 1440 by 480 becomes 144 by 48. Small
        // images are enlarged as well, so 72 by 48 fills 144 by 96.
        const QSize fitted = image.size().scaled(thumbnailBox, Qt::KeepAspectRatio);
        // Keeps twice the shown size in pixels, so the picture stays sharp on a screen with a
        // device pixel ratio of 2.
        m_thumbnail->setIcon(
            QIcon(QPixmap::fromImage(image.scaled(fitted * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        m_thumbnail->setIconSize(fitted);
    }

    m_text->setVisible(!m_note.text.isEmpty());
    m_text->setFullText(m_note.text);
    m_text->setClamped(!m_expanded);
    m_footer->setText(footerLabel());
    m_showMore->setVisible(offersShowMore());
    m_showMore->setText(m_expanded ? tr("Show less") : tr("Show more"));
    // Starts from the button's present palette, so that only the text colour changes.
    QPalette link = m_showMore->palette();
    link.setColor(QPalette::ButtonText, Theme::color(Theme::forest, this));
    m_showMore->setPalette(link);
    refreshActions();
    // Text, thumbnail and expansion all affect the height, so the parent layout must ask for it
    // again.
    updateGeometry();
}

// Kept apart from refresh() so that moving the pointer over a card does not load and scale its
// image each time.
void BubbleStickyNote::refreshActions()
{
    m_copyButton->setIcon(Pictograms::icon(
        PictogramFamily::pages, m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 12));
    m_copyButton->setButtonStyle(
        {m_copied ? MirvaneButtonVariant::warm : MirvaneButtonVariant::icon, MirvaneButtonSize::compact});
    const QString copyLabel = m_copied ? tr("Copied") : tr("Copy note");
    m_copyButton->setToolTip(copyLabel);
    m_copyButton->setAccessibleName(copyLabel);
    m_actionsOpacity->setOpacity(actionsShown() ? 1 : 0);
    // Hidden, the buttons give their room to the application's name; they stay focusable.
    m_actions->setMaximumWidth(actionsShown() ? QWIDGETSIZE_MAX : 0);
    update();
}

void BubbleStickyNote::copy()
{
    m_services.model.copyBubbleNote(m_note);
    setCopied(true);
    // Not cancelled by a later click: the copied state ends 1.2 s after the first one.
    m_services.mainQueue.after(1.2, [card = QPointer<BubbleStickyNote>(this)] {
        // The card may be deleted before the time is up, for example when its note is removed; the
        // QPointer is then null and nothing happens.
        if (card)
            card->setCopied(false);
    });
}

void BubbleStickyNote::remove()
{
    // Passes on only the id and leaves this widget as it is; taking the card off the page is up to
    // the code that lists the notes.
    m_services.bubbleController.removeNote(m_note.id);
}

void BubbleStickyNote::toggleExpanded()
{
    m_expanded = !m_expanded;
    // The full refresh is needed, as the clamp, the button's label and the card's height all
    // change.
    refresh();
}

void BubbleStickyNote::setCopied(bool copied)
{
    m_copied = copied;
    refreshActions();
}

void BubbleStickyNote::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    refreshActions();
}

// Qt sends no leave event to a parent when the pointer moves onto one of its children, so the
// actions stay shown while the pointer is on the buttons.
void BubbleStickyNote::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void BubbleStickyNote::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

bool BubbleStickyNote::eventFilter(QObject* watched, QEvent* event)
{
    // Qt has already moved the focus when these events arrive, so hasFocus() gives the new answer.
    // The event is only observed and goes on to the button.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        refreshActions();
    return QWidget::eventFilter(watched, event);
}

int BubbleStickyNote::heightForWidth(int width) const
{
    // The layout's height grows as a narrower card wraps its text, but a short note still gets the
    // minimum height.
    return std::max(minimumHeight, layout()->totalHeightForWidth(width));
}

QSize BubbleStickyNote::sizeHint() const
{
    // Height depends on width, so the hint assumes a width of 260 and gives the height that goes
    // with it.
    return QSize(260, heightForWidth(260));
}

void BubbleStickyNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    // The colour is taken from the note's id, so editing the text does not affect it.
    painter.fillPath(shape, Theme::color(NotePaper::color(m_note.id), this));
    // White fades out towards the middle and a trace of ink comes in below, which shades the flat
    // paper from top to bottom.
    QLinearGradient sheen(card.topLeft(), card.bottomLeft());
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.18f));
    sheen.setColorAt(0.5, Qt::transparent);
    sheen.setColorAt(1, Theme::color(Theme::ink.at(0.035), this));
    painter.fillPath(shape, sheen);
    // The edge is a little stronger under the pointer; the update() in refreshActions() brings the
    // repaint.
    painter.strokePath(shape, QPen(Theme::color(Theme::ink.at(m_hovering ? 0.08 : 0.045), this), 0.8));
}
