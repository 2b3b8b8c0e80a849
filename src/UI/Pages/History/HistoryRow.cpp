/*
 * Draws one saved dictation: a header with icon, title, metadata and action buttons, and the full
 * text below it when expanded. Changes of the entry, the expansion, the copied mark or the saved
 * notes go through refresh, which derives labels, icons and sizes from the current fields. The
 * header takes one line or two depending on the row's width. A click does not expand the row by
 * itself: it calls onToggle, and the owner answers with setExpanded.
 */
#include "UI/Pages/History/HistoryRow.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "Engine/TranscriptHistoryStore.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "UI/AppModel.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/History/TranscriptTitle.h"
#include "UI/Pages/PageFormats.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Pages/PageServices.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int iconColumn = 50;
constexpr int summaryMinimumWidth = 160;
constexpr int headerSpacing = 12;
constexpr int chevronSide = 28;

MirvaneButton* chipButton(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* button = new MirvaneButton(text, MirvaneButtonVariant::quiet, MirvaneButtonSize::compact, parent);
    Pictograms::setPageIcon(*button, symbol, 11);
    return button;
}

} // namespace

HistoryRow::HistoryRow(PageServices& services, const TranscriptEntry& entry, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("historyRow"));
    setAttribute(Qt::WA_Hover);
    buildUi();
    // Notes can change outside this row, so the saved state is worked out again whenever the store
    // reports a change.
    connect(&m_services.notesStore, &BubbleNotesStore::notesChanged, this, &HistoryRow::refresh);
    refresh();
}

void HistoryRow::buildUi()
{
    m_column = new QVBoxLayout(this);
    m_column->setSpacing(0);
    m_header = new QWidget(this);
    m_column->addWidget(m_header);

    // Icon and badge share the first place in the header; refresh shows one and hides the other.
    m_appIcon = new QLabel(m_header);
    m_appIcon->setFixedSize(iconColumn, iconColumn);
    m_badge = new PagePanel(Theme::surfaceRaised, Theme::forest.at(0.13), 11, m_header);
    m_badge->setFixedSize(48, 48);
    auto* badgeLayout = new QHBoxLayout(m_badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    auto* badgeSymbol
        = new PictogramView(PictogramFamily::pages, QStringLiteral("text.document"), 19, Theme::muted, m_badge);
    badgeSymbol->setColor(Theme::forest);
    badgeLayout->addWidget(badgeSymbol, 0, Qt::AlignCenter);

    // The summary is one button, so a click on the title or the metadata toggles the row; both
    // labels let mouse events through to it.
    m_summary = new QToolButton(m_header);
    m_summary->setObjectName(QStringLiteral("rowSummary"));
    m_summary->setAutoRaise(true);
    m_summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_summary->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    auto* summary = new QVBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(4);
    m_title = new PageLabel({}, ThemeFonts::serif(16.5, QFont::DemiBold), Theme::graphite, false, m_summary);
    m_title->setObjectName(QStringLiteral("rowTitle"));
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_title->setMinimumWidth(1);
    // Ignored keeps the text's own width out of the layout, so a long title gets the space left
    // over and is cut to it, and does not push the buttons out.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Reports changes of the label's width, which can happen without the row itself being resized.
    m_title->installEventFilter(this);
    m_metadata = new PageLabel({}, ThemeFonts::sans(11, QFont::Medium), Theme::graphiteMuted, false, m_summary);
    m_metadata->setObjectName(QStringLiteral("rowMetadata"));
    m_metadata->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_metadata->setMinimumWidth(1);
    summary->addWidget(m_title);
    summary->addWidget(m_metadata);
    // A tool button takes its size hint from its own text and icon, not from a layout inside it,
    // so the height of both labels plus their spacing of 4 is set by hand.
    m_summary->setMinimumHeight(m_title->sizeHint().height() + m_metadata->sizeHint().height() + 4);

    m_actions = new QWidget(m_header);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    m_copyButton = chipButton(tr("Copy"), QStringLiteral("doc.on.doc"), m_actions);
    m_copyButton->setObjectName(QStringLiteral("copyTranscript"));
    m_copyButton->setToolTip(tr("Copy transcript"));
    m_saveButton = chipButton(tr("Save as note"), QStringLiteral("note.text.badge.plus"), m_actions);
    m_saveButton->setObjectName(QStringLiteral("saveAsNote"));
    m_deleteButton = new MirvaneButton(MirvaneButtonVariant::destructive, MirvaneButtonSize::compact, m_actions);
    m_deleteButton->setObjectName(QStringLiteral("deleteTranscript"));
    Pictograms::setPageIcon(*m_deleteButton, QStringLiteral("trash"), 11);
    m_deleteButton->setFixedSize(24 + 2 * MirvaneButton::outerMargin, 24 + 2 * MirvaneButton::outerMargin);
    m_deleteButton->setToolTip(tr("Delete transcript"));
    m_deleteButton->setAccessibleName(tr("Delete transcript"));
    actions->addWidget(m_copyButton);
    actions->addWidget(m_saveButton);
    actions->addWidget(m_deleteButton);
    m_actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_chevron = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact, m_header);
    m_chevron->setObjectName(QStringLiteral("disclosure"));
    Pictograms::setPageIcon(*m_chevron, QStringLiteral("chevron.down"), 11.5);
    m_chevron->setFixedSize(chevronSide + 2 * MirvaneButton::outerMargin, chevronSide + 2 * MirvaneButton::outerMargin);

    m_fullText = new PageLabel({}, ThemeFonts::serif(15.5), Theme::graphiteSoft, true, this);
    m_fullText->setObjectName(QStringLiteral("rowFullText"));
    m_fullText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Placeholder at index 1, between the header and the full text. refresh finds it by that index
    // and opens it to 20 when expanded, so nothing may be inserted before it.
    m_column->addSpacing(0);
    m_column->addWidget(m_fullText);

    // Leaves m_expanded alone; without an onToggle the click has no effect.
    const auto toggle = [this] {
        if (onToggle)
            onToggle();
    };
    connect(m_summary, &QToolButton::clicked, this, toggle);
    connect(m_chevron, &QAbstractButton::clicked, this, toggle);
    connect(m_copyButton, &QAbstractButton::clicked, this, &HistoryRow::copy);
    connect(m_saveButton, &QAbstractButton::clicked, this, &HistoryRow::saveAsNote);
    connect(m_deleteButton, &QAbstractButton::clicked, this, &HistoryRow::remove);
    placeHeader();
}

// The width at which the header fits on one line. It measures the uncut title, so the result does
// not depend on the layout in use. With the summary at its minimum, 40 + 50 + 160 + 28 + 36 makes
// 314, to which the actions and the chevron's margins are added.
int HistoryRow::wideHeaderWidth() const
{
    // The row's insets, the icon, the summary at its ideal width, the actions and the chevron.
    const int summary = std::max({summaryMinimumWidth, QFontMetrics(m_title->font()).horizontalAdvance(title()) + 1,
        m_metadata->sizeHint().width()});
    // Measures "Copied" even while the button says "Copy", so the change of label cannot move the
    // threshold and make the header jump. The button is a temporary, made for its size hint.
    const int copy
        = MirvaneButton(tr("Copied"), MirvaneButtonVariant::quiet, MirvaneButtonSize::compact).sizeHint().width();
    const int save
        = MirvaneButton(tr("Save as note"), MirvaneButtonVariant::quiet, MirvaneButtonSize::compact).sizeHint().width()
        + Pictograms::glyphSize(11).width() + 6;
    // The 24 and its margins are the delete button, the 8 is the two gaps of 4 between three
    // buttons.
    const int actions = copy + Pictograms::glyphSize(11).width() + 6 + save + 24 + 2 * MirvaneButton::outerMargin + 8;
    // The 40 is the left and right margin of 20 that refresh sets, so the two have to change
    // together.
    return 40 + iconColumn + summary + actions + chevronSide + 2 * MirvaneButton::outerMargin + 3 * headerSpacing;
}

void HistoryRow::placeHeader()
{
    // A widget holds one layout at a time, so the old one must go before the next is installed.
    // The child widgets belong to m_header and survive this; on the first call there is no layout,
    // and deleting null does nothing.
    delete m_header->layout();
    if (!m_compact) {
        auto* row = new QHBoxLayout(m_header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(headerSpacing);
        row->addWidget(m_appIcon);
        row->addWidget(m_badge);
        row->addWidget(m_summary, 1);
        m_summary->setMinimumWidth(summaryMinimumWidth);
        row->addWidget(m_actions);
        row->addWidget(m_chevron);
        return;
    }
    auto* lines = new QVBoxLayout(m_header);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->setSpacing(headerSpacing);
    top->addWidget(m_appIcon);
    top->addWidget(m_badge);
    // Lifts the minimum of 160 that the wide layout sets, which would otherwise stay on the widget
    // after the switch.
    m_summary->setMinimumWidth(0);
    top->addWidget(m_summary, 1);
    top->addWidget(m_chevron);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    // The icon's 50 plus the gap of 12, which puts the buttons under the title when an app icon is
    // shown.
    bottom->addSpacing(62);
    bottom->addWidget(m_actions);
    bottom->addStretch(1);
    lines->addLayout(top);
    lines->addLayout(bottom);
}

// May be called with an unchanged entry whenever the page refreshes; the early return then saves a
// full refresh of the row.
void HistoryRow::setEntry(const TranscriptEntry& entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    refresh();
}

void HistoryRow::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    refresh();
}

// Matches by text, not by id: two dictations with the same words both count as saved, and one
// stops counting when the note's text is edited.
bool HistoryRow::isSaved() const
{
    for (const BubbleNote& note : m_services.notesStore.notes()) {
        if (Text::equalNfc(note.text, m_entry.text))
            return true;
    }
    return false;
}

QString HistoryRow::title() const
{
    return TranscriptTitle::of(m_entry.text);
}

QString HistoryRow::metadata(const TranscriptEntry& entry)
{
    const QString separator = QStringLiteral(" · ");
    QString line = PageFormats::shortTime(entry.date) + separator
        + PageFormats::wordCountLabel(PageFormats::wordCount(entry.text));
    // A missing and an empty app name are treated alike, so an empty one does not leave a stray
    // separator in front of the time.
    if (entry.appName && !entry.appName->isEmpty())
        line = *entry.appName + separator + line;
    return line;
}

QString HistoryRow::metadata() const
{
    return metadata(m_entry);
}

void HistoryRow::refresh()
{
    // An entry without a bundle id gets a null icon and falls back to the badge, as it does when
    // the model returns a null icon.
    const QIcon icon = m_entry.appBundleID ? m_services.model.appIcon(*m_entry.appBundleID) : QIcon();
    m_appIcon->setVisible(!icon.isNull());
    m_badge->setVisible(icon.isNull());
    if (!icon.isNull())
        m_appIcon->setPixmap(icon.pixmap(QSize(iconColumn, iconColumn), devicePixelRatioF()));

    const QString shownTitle = title();
    // Has to be set before chooseHeader, because wideHeaderWidth measures this label.
    m_metadata->setText(metadata());
    chooseHeader();
    refreshTitle();
    // Uses the uncut title, so a screen reader gets all of it even when the label ends in an
    // ellipsis.
    m_summary->setAccessibleName((m_expanded ? tr("Collapse") : tr("Expand")) + QLatin1Char(' ') + shownTitle);
    m_summary->setAccessibleDescription(
        (m_entry.appName ? QStringLiteral("Dictated in ") + *m_entry.appName + QStringLiteral(". ") : QString())
        + metadata());

    m_copyButton->setText(m_copied ? tr("Copied") : tr("Copy"));
    m_copyButton->setIcon(Pictograms::icon(
        PictogramFamily::pages, m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11));
    m_copyButton->setButtonStyle(
        {m_copied ? MirvaneButtonVariant::chip : MirvaneButtonVariant::quiet, MirvaneButtonSize::compact});
    m_copyButton->setAccessibleName(m_copied ? tr("Copied") : tr("Copy transcript"));

    const bool saved = isSaved();
    m_saveButton->setText(saved ? tr("Saved") : tr("Save as note"));
    m_saveButton->setIcon(Pictograms::icon(
        PictogramFamily::pages, saved ? QStringLiteral("checkmark") : QStringLiteral("note.text.badge.plus"), 11));
    m_saveButton->setButtonStyle(
        {saved ? MirvaneButtonVariant::chip : MirvaneButtonVariant::quiet, MirvaneButtonSize::compact});
    m_saveButton->setToolTip(
        saved ? tr("Already saved as a floating note") : tr("Keep this transcript as a floating note"));
    m_saveButton->setAccessibleName(saved ? tr("Saved as note") : tr("Save as note"));
    // Once the text is among the notes, the button only reports that and cannot be clicked.
    m_saveButton->setEnabled(!saved);

    const QString disclosure = m_expanded ? tr("Collapse dictation") : tr("Expand dictation");
    m_chevron->setIcon(Pictograms::icon(
        PictogramFamily::pages, m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 11.5));
    m_chevron->setToolTip(disclosure);
    m_chevron->setAccessibleName(disclosure);

    m_fullText->setText(m_entry.text);
    m_fullText->setVisible(m_expanded);
    m_column->setContentsMargins(20, m_expanded ? 21 : 16, 20, m_expanded ? 21 : 16);
    // changeSize does not tell the layout about the new size; the invalidate below does.
    if (QLayoutItem* gap = m_column->itemAt(1); gap && gap->spacerItem())
        gap->spacerItem()->changeSize(0, m_expanded ? 20 : 0);
    m_column->invalidate();
    // Collapsed, 82 is the icon's 50 plus 16 above and below. Expanded, 150 leaves 38 for the text
    // after two margins of 21, a header of 50 and the gap of 20.
    setMinimumHeight(m_expanded ? 150 : 82);
    update();
}

void HistoryRow::copy()
{
    m_services.pasteboard.clearContents();
    m_services.pasteboard.setString(m_entry.text, false);
    setCopied(true);
    // The row may be deleted before the delay is over, for instance by its own delete button, so
    // the callback holds a QPointer and tests it first.
    m_services.mainQueue.after(1.2, [row = QPointer<HistoryRow>(this)] {
        if (row && row->m_copied)
            row->setCopied(false);
    });
}

// Sets nothing on the row: the button turns to "Saved" when the notes store reports a change and
// isSaved finds the text.
void HistoryRow::saveAsNote()
{
    m_services.bubbleController.present(m_entry.text, m_entry.appBundleID, m_entry.appName);
}

void HistoryRow::remove()
{
    // The row may be gone once the history is published.
    TranscriptHistoryStore& store = m_services.historyStore;
    AppModel& model = m_services.model;
    // The store goes first because the model is then given what remains in it. Code added after
    // setHistory must not use a member.
    store.remove(m_entry.id);
    model.setHistory(store.entries());
}

void HistoryRow::setCopied(bool copied)
{
    m_copied = copied;
    refresh();
}

// Asks for the one-line width even while the header is compact, so a compact row does not hold
// itself narrow.
QSize HistoryRow::sizeHint() const
{
    return QSize(wideHeaderWidth(), QWidget::sizeHint().height());
}

void HistoryRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is chosen before the title is cut, since moving the buttons to a second line
    // changes the room the title has.
    chooseHeader();
    refreshTitle();
}

// Rebuilds the header only when the width crosses the threshold, not at each step of a resize. If
// 700 is needed, 699 is compact and 700 is wide. A new title can move the threshold, which is why
// refresh calls this too.
void HistoryRow::chooseHeader()
{
    const bool compact = width() < wideHeaderWidth();
    if (compact == m_compact)
        return;
    m_compact = compact;
    placeHeader();
    // Two lines need more height than one, so the parent layout has to ask for the size hint
    // again.
    updateGeometry();
}

bool HistoryRow::eventFilter(QObject* watched, QEvent* event)
{
    // The title is cut at the tail to the width it ends up with.
    if (watched == m_title && event->type() == QEvent::Resize)
        refreshTitle();
    return QWidget::eventFilter(watched, event);
}

// Cuts the full title each time, not the label's current text, so widening the row brings back
// letters dropped earlier. At width 0 there is nothing to cut to, and the full title is set.
void HistoryRow::refreshTitle()
{
    const QString full = title();
    const int width = m_title->width();
    m_title->setText(width > 0 ? QFontMetrics(m_title->font()).elidedText(full, Qt::ElideRight, width) : full);
}

void HistoryRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // Hovering affects only the background, so a repaint is enough and refresh is not needed.
    m_hovering = true;
    update();
}

void HistoryRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovering = false;
    update();
}

void HistoryRow::paintEvent(QPaintEvent*)
{
    // A collapsed row without the pointer over it paints nothing and lets the card behind show
    // through.
    if (!m_expanded && !m_hovering)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Moved in by half a pixel, because a pen of width 1 is centred on the path and would
    // otherwise be cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 17, 17);
    // Expansion wins over hover: an open row keeps its 0.96 fill whether or not the pointer is
    // over it.
    painter.fillPath(shape, Theme::color(Theme::surface.at(m_expanded ? 0.96 : 0.66), this));
    if (m_expanded)
        painter.strokePath(shape, QPen(Theme::color(Theme::edge, this), 1));
}
