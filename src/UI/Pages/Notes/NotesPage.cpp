/*
 * Builds the widgets of the notes page once and from then on brings them up to date through one
 * function, refresh. Store signals, model signals and typing in the search field lead there; it
 * applies the query to the store's notes, groups the matches by day, matches the cards to the
 * notes and puts them into newly built day grids. User actions go the other way, to the dictation
 * coordinator or the bubble controller. Shelf mode, counts and matches are derived anew at each
 * refresh, and the widgets have to exist before the first one.
 */
#include "UI/Pages/Notes/NotesPage.h"

#include "Coordinator/DictationCoordinator.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Text.h"
#include "UI/AppModel.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Kit/CardPhotoBackground.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/ClearConfirmation.h"
#include "UI/Pages/ItemWidgets.h"
#include "UI/Pages/LayoutClearing.h"
#include "UI/Pages/Notes/BubbleStickyNote.h"
#include "UI/Pages/Notes/NotesGrid.h"
#include "UI/Pages/PageColumn.h"
#include "UI/Pages/PageFormats.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Pages/PageSearch.h"
#include "UI/Pages/PageServices.h"
#include "UI/Pages/PlainField.h"
#include "UI/Pages/StoreProblemNotice.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One of the three shelf modes in the segmented row; the selected one sits on a raised tile.
class ShelfModeButton final : public QAbstractButton
{
public:
    ShelfModeButton(NotesShelfMode mode, QWidget* parent)
        : QAbstractButton(parent)
        , m_mode(mode)
    {
        setCheckable(true);
        setText(NotesShelfModes::label(mode));
        setToolTip(NotesShelfModes::tooltip(mode));
        setAccessibleName(NotesShelfModes::label(mode));
        setObjectName(QStringLiteral("shelfMode-") + NotesShelfModes::toString(mode));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(ThemeFonts::sans(12, QFont::DemiBold));
        // The 6 is the gap paintEvent leaves between symbol and text. A label 50 wide asks for 50
        // + 12 + 6 + 16 = 84.
        return QSize(metrics.horizontalAdvance(text()) + 12 + 6 + 16, metrics.height() + 16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The lower edge is pulled in by 1.5 rather than 0.5 so that the shadow, the same tile
        // moved down by 1, still ends half a unit inside the widget.
        const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
        if (isChecked()) {
            QPainterPath shadow;
            shadow.addRoundedRect(tile.translated(0, 1), 9, 9);
            painter.fillPath(shadow, Theme::color(Theme::ink.at(0.06), this));
            QPainterPath shape;
            shape.addRoundedRect(tile, 9, 9);
            painter.fillPath(shape, Theme::color(Theme::surface, this));
        }
        const QColor colour = Theme::color(isChecked() ? Theme::forest : Theme::muted, this);
        const QFont font = ThemeFonts::sans(12, QFont::DemiBold);
        const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
        const QSize symbol = Pictograms::glyphSize(11);
        // Symbol, gap and text are centred as one block: a symbol 14 wide and a text 60 wide make
        // 80, so drawing starts 40 left of the tile's centre.
        double x = tile.center().x() - (symbol.width() + 6 + textWidth) / 2;
        Pictograms::paint(painter, PictogramFamily::pages, NotesShelfModes::symbol(m_mode),
            QRectF(QPointF(x, tile.center().y() - symbol.height() / 2.0), QSizeF(symbol)), 11, colour);
        x += symbol.width() + 6;
        painter.setFont(font);
        painter.setPen(colour);
        // drawText clips to its rectangle, so the width gets one unit more than measured to leave
        // room for rounding.
        painter.drawText(QRectF(x, tile.top(), textWidth + 1, tile.height()), Qt::AlignVCenter, text());
    }

private:
    NotesShelfMode m_mode;
};

// Gives both capture buttons the same label, icon and style. Connecting the click is left to the
// caller.
MirvaneButton* captureButton(MirvaneButtonSize size, const QString& tooltip, QWidget* parent)
{
    auto* button = new MirvaneButton(QObject::tr("Capture note"), MirvaneButtonVariant::primary, size, parent);
    Pictograms::setPageIcon(*button, QStringLiteral("waveform"), 12);
    button->setToolTip(tooltip);
    return button;
}

} // namespace

NotesPage::NotesPage(PageServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("notesPage"));
    // Has to come before the connections and the refresh below, because refresh uses the widgets
    // without checking that they exist.
    buildUi();
    BubbleNotesStore& store = m_services.notesStore;
    connect(&store, &BubbleNotesStore::notesChanged, this, &NotesPage::refresh);
    connect(&store, &BubbleNotesStore::panelVisibleChanged, this, &NotesPage::refresh);
    connect(&store, &BubbleNotesStore::panelCollapsedChanged, this, &NotesPage::refresh);
    AppModel& model = m_services.model;
    connect(&model, &AppModel::stateChanged, this, &NotesPage::refresh);
    connect(&model, &AppModel::micGrantedChanged, this, &NotesPage::refresh);
    connect(&model, &AppModel::accessibilityGrantedChanged, this, &NotesPage::refresh);
    // The signals report changes only; this call shows the notes and permissions that are already
    // there when the page opens.
    refresh();
}

NotesPage::~NotesPage() = default;

void NotesPage::buildUi()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(PageColumn::wrap(buildHeader(), QMargins(32, 28, 32, 18)));
    BubbleNotesStore& store = m_services.notesStore;
    // The lambda outlives this function. It refers to the store itself and not to the local name,
    // so the store has to live as long as the notice.
    auto* notice = new StoreProblemNotice([&store] { return store.fileProblem(); }, this);
    connect(&store, &BubbleNotesStore::fileProblemChanged, notice, &StoreProblemNotice::refresh);
    page->addWidget(PageColumn::wrap(notice, QMargins(32, 0, 32, 8)));

    m_emptyState = buildEmptyState();
    // The empty state and the scroll area both have stretch 1. refresh shows one and hides the
    // other, and the visible one fills the page below the header.
    page->addWidget(m_emptyState, 1);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addSpacing(14);
    column->addWidget(buildShelfControl());
    column->addSpacing(6);
    m_sections = new QWidget(content);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 10, 0, 0);
    m_sectionsLayout->setSpacing(0);
    column->addWidget(m_sections);
    m_noResults = buildNoResults();
    column->addWidget(m_noResults);
    column->addStretch(1);
    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    scrolledLayout->addWidget(PageColumn::wrap(content, QMargins(32, 0, 32, 36)));
    // Takes the spare height when there are few notes, so the content stays at the top instead of
    // being stretched.
    scrolledLayout->addStretch(1);
    m_scroll = PageColumn::scrollArea(scrolled);
    page->addWidget(m_scroll, 1);
}

QWidget* NotesPage::buildHeader()
{
    auto* card = new CardPhotoBackground(QStringLiteral("home-card-usage"), 18, false);
    card->setObjectName(QStringLiteral("notesHeader"));
    card->setMinimumHeight(108);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    // Together with the stretch after the subtitle this centres the two lines in the height of the
    // card.
    titles->addStretch(1);
    titles->addWidget(new PageLabel(tr("Notes"), ThemeFonts::serif(28, QFont::Medium), Theme::ink, false, card));
    // Ink: over the photo a quieter colour cannot be read.
    m_subtitle = new PageLabel({}, ThemeFonts::sans(12.5), Theme::ink, true, card);
    m_subtitle->setObjectName(QStringLiteral("notesSubtitle"));
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    // The titles take the spare width, which keeps the buttons at the trailing edge and gives the
    // wrapping subtitle the room that is left.
    row->addLayout(titles, 1);
    row->addSpacing(12);

    m_clearAll = ClearConfirmation::makeButton(tr("Clear all"), card);
    m_clearAll->setObjectName(QStringLiteral("clearAllNotes"));
    m_clearAll->setToolTip(tr("Delete every floating note from this computer"));
    m_clearAll->setAccessibleName(tr("Clear all notes"));
    connect(m_clearAll, &QAbstractButton::clicked, this, &NotesPage::askToClear);
    row->addWidget(m_clearAll);

    m_headerCapture = captureButton(MirvaneButtonSize::compact, tr("Record a new note"), card);
    m_headerCapture->setObjectName(QStringLiteral("headerCapture"));
    connect(m_headerCapture, &QAbstractButton::clicked, this, &NotesPage::capture);
    row->addWidget(m_headerCapture);
    return card;
}

QWidget* NotesPage::buildEmptyState()
{
    // Created without a parent; adding it to the page's layout in buildUi makes the page its
    // owner.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("notesEmptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(32, 0, 32, 60);
    column->setSpacing(12);
    column->addStretch(1);
    auto* symbol = new PictogramView(PictogramFamily::pages, QStringLiteral("note.text"), 24, Theme::muted, empty);
    symbol->setColor(Theme::orange);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    column->addWidget(new PageLabel(tr("No notes yet"), ThemeFonts::serif(21, QFont::Medium), Theme::ink, false, empty),
        0, Qt::AlignHCenter);
    auto* body = new PageLabel(tr("Capture while dictating, or save something from recent history."),
        ThemeFonts::sans(13), Theme::muted, true, empty);
    body->setAlignment(Qt::AlignHCenter);
    PageColumn::addCentredText(*column, body, 420);
    m_emptyCapture = captureButton(
        MirvaneButtonSize::regular, tr("Start recording a transcript for the floating notes shelf"), empty);
    m_emptyCapture->setObjectName(QStringLiteral("emptyCapture"));
    connect(m_emptyCapture, &QAbstractButton::clicked, this, &NotesPage::capture);
    column->addWidget(m_emptyCapture, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

QWidget* NotesPage::buildToolbar()
{
    auto* toolbar = new QWidget;
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* box = new PagePanel(Theme::cream.at(0.70), Theme::hairline, 10, toolbar);
    box->setAccessibleName(tr("Search notes"));
    box->setMinimumSize(190, 36);
    // The box grows with the page up to 340. Beyond that the stretch at the end of the row takes
    // the rest, so the result count stays beside the box.
    box->setMaximumWidth(340);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* inside = new QHBoxLayout(box);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(9);
    auto* glass = new PictogramView(PictogramFamily::pages, QStringLiteral("magnifyingglass"), 12, Theme::muted, box);
    inside->addWidget(glass);
    m_search = new PlainField(tr("Search notes"), ThemeFonts::sans(12.5), box);
    m_search->setObjectName(QStringLiteral("notesSearch"));
    inside->addWidget(m_search, 1);
    m_clearSearch = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact, box);
    m_clearSearch->setObjectName(QStringLiteral("clearNoteSearch"));
    Pictograms::setPageIcon(*m_clearSearch, QStringLiteral("xmark.circle.fill"), 12);
    m_clearSearch->setToolTip(tr("Clear search"));
    m_clearSearch->setAccessibleName(tr("Clear note search"));
    inside->addWidget(m_clearSearch);
    row->addWidget(box, 1);

    m_resultCount = new PageLabel({}, ThemeFonts::mono(11.5, QFont::Medium), Theme::muted, false, toolbar);
    m_resultCount->setObjectName(QStringLiteral("notesResultCount"));
    row->addWidget(m_resultCount);
    row->addStretch(1);

    // At this point m_sections and m_noResults are not built yet. Nothing may set the search text
    // while the page is being built, or refresh would reach for them too early.
    connect(m_search, &QLineEdit::textChanged, this, &NotesPage::refresh);
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] { setQuery({}); });
    return toolbar;
}

QWidget* NotesPage::buildShelfControl()
{
    auto* control = new PagePanel(Theme::cream.at(0.55), Theme::hairline, 14);
    control->setObjectName(QStringLiteral("shelfControl"));
    auto* column = new QVBoxLayout(control);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* symbol = new PictogramView(
        PictogramFamily::pages, QStringLiteral("rectangle.on.rectangle"), 13, Theme::muted, control);
    symbol->setColor(Theme::forest);
    symbol->setBoxSize(QSize(18, 18));
    titleRow->addWidget(symbol, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(
        new PageLabel(tr("Desktop shelf"), ThemeFonts::sans(13, QFont::DemiBold), Theme::inkSoft, false, control));
    m_shelfDescription = new PageLabel({}, ThemeFonts::sans(12), Theme::muted, true, control);
    m_shelfDescription->setObjectName(QStringLiteral("shelfDescription"));
    titles->addWidget(m_shelfDescription);
    titleRow->addLayout(titles, 1);
    titleRow->addSpacing(8);
    column->addLayout(titleRow);

    auto* modes = new PagePanel(Theme::ink.at(0.045), Theme::hairline, 11, control);
    modes->setAccessibleName(tr("Desktop shelf display"));
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(3, 3, 3, 3);
    modeRow->setSpacing(0);
    for (NotesShelfMode mode : NotesShelfModes::all()) {
        auto* button = new ShelfModeButton(mode, modes);
        // The mode is captured by value because the loop variable is gone by the time of the
        // click.
        connect(button, &QAbstractButton::clicked, this, [this, mode] { chooseShelfMode(mode); });
        modeRow->addWidget(button, 1);
        // The order of NotesShelfModes::all() is kept here, and refresh relies on it to pair
        // buttons with modes by index.
        m_modeButtons.append(button);
    }
    column->addWidget(modes);
    return control;
}

QWidget* NotesPage::buildNoResults()
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("notesNoResults"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 58, 0, 58);
    column->setSpacing(7);
    auto* glass = new PictogramView(PictogramFamily::pages, QStringLiteral("magnifyingglass"), 18, Theme::muted, block);
    column->addWidget(glass);
    column->addSpacing(8);
    column->addWidget(new PageLabel(tr("No matches"), ThemeFonts::serif(19, QFont::Medium), Theme::ink, false, block));
    m_noResultsText = new PageLabel({}, ThemeFonts::sans(12.5), Theme::muted, true, block);
    m_noResultsText->setObjectName(QStringLiteral("noResultsText"));
    column->addWidget(m_noResultsText);
    column->addSpacing(7);
    auto* clear
        = new MirvaneButton(tr("Clear search"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact, block);
    clear->setObjectName(QStringLiteral("noResultsClearSearch"));
    connect(clear, &QAbstractButton::clicked, this, [this] { setQuery({}); });
    column->addWidget(clear, 0, Qt::AlignLeft);
    return block;
}

// The search field is the one place where the query is held, so there is no second copy to keep in
// step.
QString NotesPage::query() const
{
    return m_search->text();
}

void NotesPage::setQuery(const QString& query)
{
    // No call to refresh is needed: the field emits textChanged when the text differs, and that
    // signal runs it. Setting the same text again does nothing.
    m_search->setText(query);
}

// Works from the store's current notes on each call and caches nothing. With a query, one refresh
// comes here three times: for the count, for the test for matches and for the day groups.
QList<BubbleNote> NotesPage::filtered() const
{
    return PageSearch::filtered(m_services.notesStore.notes(), query());
}

QString NotesPage::dayTitle(const QDate& day, const QDate& today)
{
    return PageFormats::notesDayTitle(day, today);
}

QList<DayGroup<BubbleNote>> NotesPage::dayGroups() const
{
    // Today is the local date, since an instant can fall on another day in UTC: 23:30 UTC is 01:30
    // the next day at UTC+2. It is read once so that the titles of one pass agree even across
    // midnight.
    const QDate today = m_services.clock.now().toLocalTime().date();
    return DayGroups::group<BubbleNote>(filtered(), [today](const QDate& day) { return dayTitle(day, today); });
}

// The mode is worked out from the store's two panel flags and not remembered by the page, so a
// change made elsewhere in the app shows here too once the store signals it.
NotesShelfMode NotesPage::shelfMode() const
{
    return NotesShelfModes::current(m_services.notesStore.isPanelVisible(), m_services.notesStore.isPanelCollapsed());
}

QString NotesPage::subtitle() const
{
    // Counts the stored notes and not the matches, so the subtitle stays the same during a search.
    const int count = int(m_services.notesStore.notes().size());
    if (count == 0)
        return QStringLiteral("Record a note to keep it handy");
    return PageFormats::counted(count, QStringLiteral("note")) + QStringLiteral(" · saved privately on this computer");
}

QString NotesPage::resultCount() const
{
    // Only a completely empty field means no search; a single space already brings up the count.
    // refresh uses the same test to show or hide the label.
    if (query().isEmpty())
        return {};
    return PageFormats::counted(int(filtered().size()), QStringLiteral("result"));
}

// Returns the cards in reading order, day by day, for the notes that match the query. A note whose
// card refreshSections has not made yet is left out.
QList<BubbleStickyNote*> NotesPage::cards() const
{
    QList<BubbleStickyNote*> shown;
    for (const DayGroup<BubbleNote>& group : dayGroups()) {
        for (const BubbleNote& note : group.items) {
            if (BubbleStickyNote* card = m_cards.value(note.id))
                shown.append(card);
        }
    }
    return shown;
}

// Both permissions are required. The change signal of either one runs refresh, so the capture
// buttons appear or vanish while the page is open.
bool NotesPage::canCapture() const
{
    return m_services.model.micGranted() && m_services.model.accessibilityGranted();
}

// Sets text and visibility from the current state alone, without regard to which signal came in,
// so running it several times in a row gives the same page.
void NotesPage::refresh()
{
    const bool hasNotes = !m_services.notesStore.notes().isEmpty();
    m_subtitle->setText(subtitle());
    m_clearAll->setVisible(hasNotes);
    // Offered only while idle, so this button can start a note but disappears once a recording
    // runs.
    m_headerCapture->setVisible(hasNotes && canCapture() && m_services.model.state() == DictationState::idle);
    m_emptyState->setVisible(!hasNotes);
    // Unlike the header button this one does not depend on the dictation state. With no notes
    // stored it stays during a recording, and a click then makes capture stop it.
    m_emptyCapture->setVisible(canCapture());
    m_scroll->setVisible(hasNotes);

    m_clearSearch->setVisible(!query().isEmpty());
    m_resultCount->setVisible(!query().isEmpty());
    m_resultCount->setText(resultCount());
    const NotesShelfMode mode = shelfMode();
    m_shelfDescription->setText(NotesShelfModes::description(mode));
    // Pairs by position: button i was created for mode i of the same list, so a change to that
    // order has to reach both places.
    for (int i = 0; i < m_modeButtons.size(); ++i)
        m_modeButtons.at(i)->setChecked(NotesShelfModes::all().at(i) == mode);

    const bool anyMatch = !filtered().isEmpty();
    m_sections->setVisible(anyMatch);
    // An empty store has no matches either, so hasNotes is needed to tell a search without results
    // from a page without notes.
    m_noResults->setVisible(hasNotes && !anyMatch);
    m_noResultsText->setText(QStringLiteral("Nothing in your notes matches “") + query() + QStringLiteral("”."));
    refreshSections();
}

void NotesPage::refreshSections()
{
    // Works on the stored notes rather than the matches, so a note the search hides still has its
    // card. The first function makes a card for a note; the second gives an existing card the
    // note's current content.
    ItemWidgets::reconcile(
        m_cards, m_services.notesStore.notes(), m_sections,
        [this](const BubbleNote& note) { return new BubbleStickyNote(m_services, note, m_sections); },
        [](BubbleStickyNote& card, const BubbleNote& note) { card.setNote(note); });
    // The day sections are built anew each time, since a search or a new note can change which
    // days there are and what they hold. This has to follow the step above, because daySection
    // takes its cards from m_cards.
    clearLayout(*m_sectionsLayout);
    for (const DayGroup<BubbleNote>& group : dayGroups())
        m_sectionsLayout->addWidget(daySection(group));
}

// Builds the heading and grid of one day around cards that already exist. Handing them to the grid
// also makes the grid their parent.
QWidget* NotesPage::daySection(const DayGroup<BubbleNote>& group)
{
    auto* section = new QWidget(m_sections);
    section->setObjectName(QStringLiteral("notesDaySection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFont headingFont = ThemeFonts::sans(10.5, QFont::DemiBold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.15);
    auto* heading = new PageLabel(Text::uppercased(group.title), headingFont, Theme::muted.at(0.78), false, section);
    heading->setObjectName(QStringLiteral("dayHeading"));
    heading->setContentsMargins(10, 17, 10, 14);
    column->addWidget(heading);
    auto* grid = new NotesGrid(section);
    grid->setContentsMargins(0, 0, 0, 0);
    QList<QWidget*> cards;
    // Each id needs an entry in m_cards: value() gives null for an unknown one, and setCards uses
    // the pointer without a check.
    for (const BubbleNote& note : group.items)
        cards.append(m_cards.value(note.id));
    grid->setCards(cards);
    auto* gridFrame = new QWidget(section);
    auto* frame = new QVBoxLayout(gridFrame);
    // The side margins lie outside the grid, so it computes its columns from 12 less than the
    // section's width. A section 792 wide leaves 780, which gives (780 + 22) / 252 = 3 columns of
    // (780 - 44) / 3 = 245.
    frame->setContentsMargins(6, 0, 6, 10);
    frame->addWidget(grid);
    column->addWidget(gridFrame);
    return section;
}

QMessageBox* NotesPage::clearConfirmation() const
{
    return m_confirmation;
}

void NotesPage::askToClear()
{
    const ClearConfirmation confirmation {
        .objectName = QStringLiteral("clearNotesConfirmation"),
        .title = tr("Clear all notes?"),
        .text = tr("This permanently removes every floating note from this computer."),
        .confirmLabel = tr("Clear notes"),
    };
    // The clearing is in the function handed to open, not in this method. It goes through the
    // bubble controller, as the shelf modes do, rather than straight to the store.
    m_confirmation = confirmation.open(this, [this] { m_services.bubbleController.reset(); });
}

// One click handler for both directions: it ends a running recording or starts one when idle, with
// the bubble as destination either way. In other states the click does nothing.
void NotesPage::capture()
{
    DictationCoordinator& coordinator = m_services.coordinator;
    if (coordinator.state() == DictationState::recording)
        coordinator.stop(DictationDestination::bubble());
    else if (coordinator.state() == DictationState::idle)
        coordinator.start(DictationDestination::bubble());
}

// Turns a mode into the two panel flags that shelfMode reads back. There is no default case, so a
// new mode does nothing until it gets its own.
void NotesPage::chooseShelfMode(NotesShelfMode mode)
{
    BubbleController& controller = m_services.bubbleController;
    switch (mode) {
    case NotesShelfMode::hidden:
        // The collapsed flag is not set here; the two other modes set both flags.
        controller.setVisible(false);
        break;
    case NotesShelfMode::minimized:
        // Collapsed before shown, so a hidden panel that was last expanded does not first come up
        // at full size.
        controller.setCollapsed(true);
        controller.setVisible(true);
        break;
    case NotesShelfMode::expanded:
        // Shown before expanded, so a panel that was hidden and collapsed becomes visible first
        // and then opens up.
        controller.setVisible(true);
        controller.setCollapsed(false);
        break;
    }
}
