/*
 * Shows the saved dictations as day sections of expandable rows, with search, a switch for saving
 * and a clear button. The widgets are built once; afterwards a model signal, an edit of the search
 * text or a row toggle leads to refresh, which settles the open row, updates texts and visibility,
 * and then rebuilds the day sections. The rows are looked up in m_rows by entry id and moved into
 * the new sections. Saving and clearing change the model and the stored data, not the widgets
 * directly.
 */
#include "UI/Pages/History/HistoryPage.h"

#include "Engine/EngineSettingsKeys.h"
#include "Engine/TranscriptHistoryStore.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/AppModel.h"
#include "UI/Control/PageHeader.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/ClearConfirmation.h"
#include "UI/Pages/History/ExpandedEntry.h"
#include "UI/Pages/History/HistoryRow.h"
#include "UI/Pages/ItemWidgets.h"
#include "UI/Pages/LayoutClearing.h"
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

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One text for the limit, shared by the tooltip, the subtitle and the empty state so that all
// three agree with the store's capacity.
const QString kept = QString::number(TranscriptHistoryStore::capacity);

} // namespace

HistoryPage::HistoryPage(PageServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("historyPage"));
    // Must come before the lines below, since filteredIds reads the query from m_search and
    // refresh touches widgets made here.
    buildUi();
    AppModel& model = m_services.model;
    connect(&model, &AppModel::historyChanged, this, &HistoryPage::refresh);
    connect(&model, &AppModel::historyEnabledChanged, this, &HistoryPage::refresh);
    // The ids and the open row are set before the first refresh, which then sees no change in the
    // list and leaves the choice of onShow alone.
    m_shownIds = filteredIds();
    m_expanded = ExpandedEntry::onShow(m_expanded, m_shownIds);
    refresh();
}

HistoryPage::~HistoryPage() = default;

void HistoryPage::buildUi()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_header = new PageHeader(
        tr("History"), subtitle(), Theme::ink, QStringLiteral("home-card-usage"), buildTrailing(), this);
    page->addWidget(m_header);
    TranscriptHistoryStore& store = m_services.historyStore;
    // The notice holds a reference to the store through this lambda, so the store has to outlive
    // the notice.
    auto* notice = new StoreProblemNotice([&store] { return store.fileProblem(); }, this);
    connect(&store, &TranscriptHistoryStore::fileProblemChanged, notice, &StoreProblemNotice::refresh);
    page->addWidget(PageColumn::wrap(notice, QMargins(32, 0, 32, 8)));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* field = new PagePanel(Theme::cream, Theme::line, 10, content);
    field->setFixedHeight(36);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(12, 0, 12, 0);
    fieldRow->setSpacing(8);
    fieldRow->addWidget(
        new PictogramView(PictogramFamily::pages, QStringLiteral("magnifyingglass"), 13, Theme::muted, field));
    m_search = new PlainField(tr("Search transcripts or apps"), ThemeFonts::sans(13), field);
    m_search->setObjectName(QStringLiteral("historySearch"));
    fieldRow->addWidget(m_search, 1);
    m_clearSearch = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact, field);
    m_clearSearch->setObjectName(QStringLiteral("clearHistorySearch"));
    Pictograms::setPageIcon(*m_clearSearch, QStringLiteral("xmark.circle.fill"), 12);
    m_clearSearch->setAccessibleName(tr("Clear search"));
    fieldRow->addWidget(m_clearSearch);
    column->addWidget(field);
    // Typing and setQuery both arrive here, because QLineEdit emits textChanged for either.
    // Setting the text the field already has emits nothing and causes no refresh.
    connect(m_search, &QLineEdit::textChanged, this, &HistoryPage::refresh);
    connect(m_clearSearch, &QAbstractButton::clicked, this, [this] { setQuery({}); });

    m_sections = new QWidget(content);
    m_sectionsLayout = new QVBoxLayout(m_sections);
    m_sectionsLayout->setContentsMargins(0, 0, 0, 0);
    m_sectionsLayout->setSpacing(18);
    column->addWidget(m_sections);

    // Lives beside m_sections inside the scroll area. With 40 entries saved and a query that
    // matches none, refresh hides the sections and shows this instead.
    m_noMatch = new QWidget(content);
    m_noMatch->setObjectName(QStringLiteral("historyNoMatch"));
    auto* noMatch = new QVBoxLayout(m_noMatch);
    noMatch->setContentsMargins(0, 36, 0, 36);
    noMatch->setSpacing(8);
    auto* glass
        = new PictogramView(PictogramFamily::pages, QStringLiteral("magnifyingglass"), 22, Theme::muted, m_noMatch);
    noMatch->addWidget(glass, 0, Qt::AlignHCenter);
    noMatch->addWidget(new PageLabel(tr("No matching dictations"), ThemeFonts::serif(14.5, QFont::Medium), Theme::ink,
                           false, m_noMatch),
        0, Qt::AlignHCenter);
    column->addWidget(m_noMatch);
    column->addStretch(1);

    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    scrolledLayout->addWidget(PageColumn::wrap(content, QMargins(32, 0, 32, 32)));
    // Takes up the spare height, so a short list stays at the top of the viewport.
    scrolledLayout->addStretch(1);
    m_scroll = PageColumn::scrollArea(scrolled);
    page->addWidget(m_scroll, 1);

    // Has the same stretch as m_scroll. Since refresh shows exactly one of the two, the visible
    // one fills the space under the header.
    m_emptyState = buildEmptyState();
    page->addWidget(m_emptyState, 1);
}

QWidget* HistoryPage::buildTrailing()
{
    auto* trailing = new QWidget;
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);

    auto* save = new PagePanel(Theme::ink.at(0.04), Theme::edgeSoft, 8, trailing);
    save->setToolTip(
        tr("Keep your last %1 dictations on this computer. Off by default; nothing is ever uploaded.").arg(kept));
    auto* saveRow = new QHBoxLayout(save);
    saveRow->setContentsMargins(10, 6, 10, 6);
    saveRow->setSpacing(8);
    saveRow->addWidget(
        new PageLabel(tr("Save transcripts"), ThemeFonts::sans(12.5, QFont::Medium), Theme::ink, false, save));
    m_saveSwitch = new ToggleSwitch(ToggleSwitchSize::small, tr("Save transcripts"), save);
    m_saveSwitch->setObjectName(QStringLiteral("saveTranscripts"));
    saveRow->addWidget(m_saveSwitch);
    // Listens to clicked, which setChecked does not emit, so refresh can copy the model's flag
    // into the switch without calling setSaving again.
    connect(m_saveSwitch, &QAbstractButton::clicked, this, [this](bool on) { setSaving(on); });
    row->addWidget(save);

    m_clear = ClearConfirmation::makeButton(tr("Clear"), trailing);
    m_clear->setObjectName(QStringLiteral("clearHistory"));
    m_clear->setToolTip(tr("Delete all saved transcripts from this computer"));
    m_clear->setAccessibleName(tr("Clear history"));
    connect(m_clear, &QAbstractButton::clicked, this, &HistoryPage::askToClear);
    row->addWidget(m_clear);
    return trailing;
}

QWidget* HistoryPage::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("historyEmptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(32, 0, 32, 60);
    column->setSpacing(12);
    column->addStretch(1);
    auto* halo = new PagePanel(Theme::forest.at(0.07), Theme::forest.at(0.12), 33, empty);
    halo->setFixedSize(66, 66);
    auto* haloLayout = new QHBoxLayout(halo);
    haloLayout->setContentsMargins(0, 0, 0, 0);
    m_emptySymbol = new PictogramView(PictogramFamily::pages, QStringLiteral("text.quote"), 26, Theme::muted, halo);
    m_emptySymbol->setColor(Theme::forest.at(0.55));
    haloLayout->addWidget(m_emptySymbol, 0, Qt::AlignCenter);
    column->addWidget(halo, 0, Qt::AlignHCenter);
    // Title and body start blank because their wording depends on whether saving is on; refresh
    // fills them in.
    m_emptyTitle = new PageLabel({}, ThemeFonts::serif(19, QFont::Medium), Theme::ink, false, empty);
    m_emptyTitle->setObjectName(QStringLiteral("historyEmptyTitle"));
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyBody = new PageLabel({}, ThemeFonts::sans(12.5), Theme::muted, true, empty);
    m_emptyBody->setObjectName(QStringLiteral("historyEmptyBody"));
    m_emptyBody->setAlignment(Qt::AlignHCenter);
    PageColumn::addCentredText(*column, m_emptyBody, 420);
    m_turnOn
        = new MirvaneButton(tr("Turn on history"), MirvaneButtonVariant::primary, MirvaneButtonSize::regular, empty);
    m_turnOn->setObjectName(QStringLiteral("turnOnHistory"));
    connect(m_turnOn, &QAbstractButton::clicked, this, [this] { setSaving(true); });
    column->addWidget(m_turnOn, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return empty;
}

QString HistoryPage::query() const
{
    return m_search->text();
}

// Goes through the field and keeps no second copy of the query; the textChanged connection then
// does the refresh.
void HistoryPage::setQuery(const QString& query)
{
    m_search->setText(query);
}

// Filters afresh from the model's history and the current query on each call, so there is no
// cached result to keep in step. One refresh comes here twice: for the ids and for the day groups.
QList<TranscriptEntry> HistoryPage::filtered() const
{
    return PageSearch::filtered(m_services.model.history(), query());
}

QList<QUuid> HistoryPage::filteredIds() const
{
    QList<QUuid> ids;
    for (const TranscriptEntry& entry : filtered())
        ids.append(entry.id);
    return ids;
}

QList<DayGroup<TranscriptEntry>> HistoryPage::dayGroups() const
{
    // Local time makes the day change at the user's midnight: two hours ahead of UTC, 23:30 UTC
    // already counts as the next day. The date is read once, so all group titles of one call are
    // worked out against the same day.
    const QDate today = m_services.clock.now().toLocalTime().date();
    return DayGroups::group<TranscriptEntry>(
        filtered(), [today](const QDate& day) { return PageFormats::historyDayTitle(day, today); });
}

// Follows the saving flag and not the presence of entries: transcripts saved earlier can still be
// listed while this line says that saving is off.
QString HistoryPage::subtitle() const
{
    return m_services.model.historyEnabled() ? QStringLiteral("Stored only on this computer — last ") + kept
                                             : QStringLiteral("Off — dictations are not saved");
}

// Walks the filtered ids to get page order, which the hash does not have, and leaves out an id
// that has no row.
QList<HistoryRow*> HistoryPage::rows() const
{
    QList<HistoryRow*> shown;
    for (const QUuid& id : filteredIds()) {
        if (HistoryRow* row = m_rows.value(id))
            shown.append(row);
    }
    return shown;
}

// Changes the running model first, then writes the same flag to the defaults. Switching off
// deletes no entries here; that is left to clearing and to the rows' delete buttons.
void HistoryPage::setSaving(bool enabled)
{
    m_services.model.setHistoryEnabled(enabled);
    m_services.defaults.setBoolean(EngineSettingsKeys::historyEnabled, enabled);
}

// A toggle leaves the listed ids as they are, so refresh skips onListChanged and hands the new
// choice to the rows through setExpanded.
void HistoryPage::toggleExpanded(const QUuid& id)
{
    m_expanded = ExpandedEntry::toggled(m_expanded, id);
    refresh();
}

void HistoryPage::refresh()
{
    const QList<QUuid> ids = filteredIds();
    // Only a changed list may move the open row; a flipped switch or a toggle must not. With A, B,
    // C listed and B open, a search that leaves A and C opens A. One that matches nothing leaves
    // none open, and emptying the field then opens A again.
    if (ids != m_shownIds) {
        m_expanded = ExpandedEntry::onListChanged(m_expanded, m_shownIds, ids);
        m_shownIds = ids;
    }
    const bool saving = m_services.model.historyEnabled();
    // Looks at the whole history, not the filtered list. Otherwise a search without matches would
    // hide the scroll area, and the search field with it.
    const bool hasHistory = !m_services.model.history().isEmpty();
    m_header->subtitleLabel()->setText(subtitle());
    m_saveSwitch->setChecked(saving);
    m_clear->setVisible(hasHistory);
    m_scroll->setVisible(hasHistory);
    m_emptyState->setVisible(!hasHistory);
    m_emptySymbol->setName(saving ? QStringLiteral("text.quote") : QStringLiteral("lock.shield"));
    m_emptyTitle->setText(saving ? tr("Your dictations will appear here") : tr("History is off"));
    m_emptyBody->setText(saving
            ? tr("Hold the shortcut, speak, release — the transcript lands in the focused app.")
            : tr("Nothing you dictate is saved. Turn on “Save transcripts” to keep your last %1 dictations on this "
                 "computer — private, local, never uploaded.")
                  .arg(kept));
    m_turnOn->setVisible(!saving);
    m_clearSearch->setVisible(!query().isEmpty());
    m_sections->setVisible(!ids.isEmpty());
    m_noMatch->setVisible(hasHistory && ids.isEmpty());
    // Comes after m_expanded is settled, because the rows are compared with it while they are
    // updated.
    refreshSections();
}

void HistoryPage::refreshSections()
{
    // Works on the full history and not on the filtered part, so entries hidden by the search are
    // covered too and a changed query needs no new rows.
    ItemWidgets::reconcile(
        m_rows, m_services.model.history(), m_sections,
        [this](const TranscriptEntry& entry) {
            auto* row = new HistoryRow(m_services, entry, m_sections);
            // Copied by value, because the click comes long after the entry reference has ended.
            const QUuid id = entry.id;
            row->onToggle = [this, id] { toggleExpanded(id); };
            return row;
        },
        [this](HistoryRow& row, const TranscriptEntry& entry) {
            row.setEntry(entry);
            // Comparing with the one stored id closes the row that was open in the same pass that
            // opens the new one.
            row.setExpanded(m_expanded == entry.id);
        });
    // Has to follow the step above, since daySection takes its rows from m_rows.
    clearLayout(*m_sectionsLayout);
    for (const DayGroup<TranscriptEntry>& group : dayGroups())
        m_sectionsLayout->addWidget(daySection(group));
}

// Builds the heading with its count and a card with the rows of one day. Each entry of the group
// must already have a row in m_rows; that row is moved into the new card, not created here.
QWidget* HistoryPage::daySection(const DayGroup<TranscriptEntry>& group)
{
    auto* section = new QWidget(m_sections);
    section->setObjectName(QStringLiteral("historyDaySection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new QHBoxLayout;
    auto* title = new PageLabel(group.title, ThemeFonts::serif(14, QFont::DemiBold), Theme::inkSoft, false, section);
    title->setObjectName(QStringLiteral("historyDayTitle"));
    heading->addWidget(title);
    auto* badge = new PagePanel(Theme::ink.at(0.06), FixedColor::clear, 8, section);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(7, 2, 7, 2);
    // Counts the entries of the group, which come from the filtered list: a day with 9 dictations
    // shows 2 while a search matches two of them.
    auto* count = new PageLabel(
        QString::number(group.items.size()), ThemeFonts::sans(10.5, QFont::DemiBold), Theme::inkSoft, false, badge);
    count->setObjectName(QStringLiteral("historyDayCount"));
    badgeRow->addWidget(count);
    heading->addWidget(badge);
    heading->addStretch(1);
    column->addLayout(heading);

    auto* card = new PagePanel(Theme::surface.at(0.76), Theme::edgeSoft, 18, section);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < group.items.size(); ++i) {
        HistoryRow* row = m_rows.value(group.items.at(i).id);
        row->setParent(card);
        // setParent hides a widget, so a moved row would stay invisible without this call.
        row->show();
        rows->addWidget(row);
        // Dividers go between rows only: three rows get two, a single row gets none.
        if (i + 1 < group.items.size()) {
            auto* divider = new QWidget(card);
            divider->setObjectName(QStringLiteral("historyDivider"));
            auto* inset = new QHBoxLayout(divider);
            inset->setContentsMargins(18, 0, 18, 0);
            auto* line = new PagePanel(Theme::edgeSoft, FixedColor::clear, 0, divider);
            line->setFixedHeight(1);
            inset->addWidget(line);
            rows->addWidget(divider);
        }
    }
    column->addWidget(card);
    return section;
}

// Null until askToClear has opened a box, and null again once that box is destroyed.
QMessageBox* HistoryPage::clearConfirmation() const
{
    return m_confirmation;
}

void HistoryPage::askToClear()
{
    const ClearConfirmation confirmation {
        .objectName = QStringLiteral("clearHistoryConfirmation"),
        .title = tr("Clear all history?"),
        .text = tr("This permanently removes every saved transcript from this computer."),
        .confirmLabel = tr("Clear history"),
    };
    // Nothing is deleted until this callback runs. The store is emptied before the model, so
    // whoever hears of the model's change finds the saved entries already gone.
    m_confirmation = confirmation.open(this, [this] {
        m_services.historyStore.clear();
        m_services.model.setHistory({});
    });
}
