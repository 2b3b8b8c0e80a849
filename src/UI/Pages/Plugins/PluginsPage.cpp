/*
 * Builds the page where the user picks the layout of the notes window, and keeps it in step with
 * the notes store. Clicks write to the store or ask the bubble controller to show the window; they
 * do not restyle the cards themselves. The store's signals then run the refresh, which reads the
 * state back and updates both cards, the switch and the column buttons. Changes made outside this
 * page therefore arrive by the same path as clicks here.
 */
#include "UI/Pages/Plugins/PluginsPage.h"

#include "Engine/Notes/BubbleNotesStore.h"
#include "UI/Bubble/BubbleBallPanel.h"
#include "UI/Bubble/BubbleController.h"
#include "UI/Bubble/BubblePanel.h"
#include "UI/Control/PageHeader.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/PageColumn.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Pages/PageServices.h"
#include "UI/Pages/Plugins/PluginCard.h"
#include "UI/Pages/Plugins/PluginSettingRow.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

PluginsPage::PluginsPage(PageServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("pluginsPage"));
    // The click handlers below keep a reference to this store rather than to the page's member, so
    // the store has to outlive the page and its cards.
    BubbleNotesStore& store = m_services.notesStore;

    m_showWindow
        = new MirvaneButton(tr("Show notes window"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact);
    m_showWindow->setObjectName(QStringLiteral("showNotesWindow"));
    Pictograms::setPageIcon(*m_showWindow, QStringLiteral("rectangle.on.rectangle"), 12);
    m_showWindow->setToolTip(tr("Float the notes window on the desktop so you can see the change"));
    connect(m_showWindow, &QAbstractButton::clicked, this, [this] { m_services.bubbleController.setVisible(true); });

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageHeader(tr("Plugins"), tr("Extra ways to see your notes"), Theme::ink,
        QStringLiteral("home-card-usage"), m_showWindow, this));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* intro = new PageLabel(tr("Your notes window starts as a plain list. Turn on a plugin and it changes shape — "
                                   "nothing else about mirvane changes, and you can switch it back any time."),
        ThemeFonts::sans(12.5), Theme::muted, true, content);
    intro->setContentsMargins(0, 0, 0, 2);
    column->addWidget(intro);
    auto* section = new QVBoxLayout;
    section->setContentsMargins(0, 2, 0, 0);
    section->setSpacing(2);
    section->addWidget(
        new PageLabel(tr("Ways to see your notes"), ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, content));
    section->addWidget(new PageLabel(
        tr("Pick one — the window shows one at a time."), ThemeFonts::sans(11.5), Theme::muted, false, content));
    column->addLayout(section);

    // The simple list gets this badge in the place where the Cards card gets its switch, since
    // there is nothing to turn off.
    auto* alwaysOn = new PagePanel(Theme::ink.at(0.06), FixedColor::clear, 10);
    alwaysOn->setObjectName(QStringLiteral("alwaysOn"));
    alwaysOn->setAccessibleName(tr("Always on, cannot be turned off"));
    auto* badge = new QHBoxLayout(alwaysOn);
    badge->setContentsMargins(9, 4, 9, 4);
    badge->addWidget(
        new PageLabel(tr("Always on"), ThemeFonts::sans(10.5, QFont::DemiBold), Theme::muted, false, alwaysOn));
    m_simpleList
        = new PluginCard(tr("Simple list"), tr("Every note on its own line, newest at the top."), alwaysOn, content);
    m_simpleList->setObjectName(QStringLiteral("simpleListCard"));
    m_simpleList->setBehaviour(tr("This is how the notes window looks with no plugins on."));
    // Set once here, because the plain list can be chosen at any time; the Cards card has its
    // action set and removed in refresh().
    m_simpleList->setUse([&store] { store.setNoteLayout(BubbleNoteLayout::rows); });
    column->addWidget(m_simpleList);

    m_cardsSwitch = new ToggleSwitch(ToggleSwitchSize::small, tr("Cards plugin"));
    m_cardsSwitch->setObjectName(QStringLiteral("cardsSwitch"));
    // The clicked signal carries the new checked state and is sent for user clicks, not for
    // setChecked(). That is why refresh() can set the switch without writing to the store again.
    connect(
        m_cardsSwitch, &QAbstractButton::clicked, this, [&store](bool on) { store.setPlugin(NotesPlugin::cards, on); });
    m_cards = new PluginCard(tr("Cards"),
        tr("Notes sit side by side as little cards, so you can see more of them at once."), m_cardsSwitch, content);
    m_cards->setObjectName(QStringLiteral("cardsCard"));
    auto* choices = new QWidget;
    choices->setAccessibleName(tr("Notes per row"));
    // The buttons share 132 of visible width; the button's outer margin is added once for each
    // side.
    choices->setFixedWidth(132 + 2 * MirvaneButton::outerMargin);
    auto* choiceRow = new QHBoxLayout(choices);
    choiceRow->setContentsMargins(0, 0, 0, 0);
    choiceRow->setSpacing(0);
    // The buttons are appended in rising order, so index i stands for minCardColumns + i.
    // refresh() relies on this to find the chosen one; keep the order and the starting value the
    // same in both places.
    for (int columns = NotesPluginConfig::minCardColumns; columns <= NotesPluginConfig::maxCardColumns; ++columns) {
        auto* choice = new MirvaneButton(
            QString::number(columns), MirvaneButtonVariant::chip, MirvaneButtonSize::compact, choices);
        choice->setObjectName(QStringLiteral("columns-%1").arg(columns));
        // The count is captured by value, because the loop variable is gone by the time a button
        // is clicked.
        connect(choice, &QAbstractButton::clicked, this, [&store, columns] { store.setCardColumns(columns); });
        choiceRow->addWidget(choice, 1);
        m_columnChoices.append(choice);
    }
    m_cards->setSettings(new PluginSettingRow(tr("Notes per row"), tr("More per row means smaller cards."), choices));
    column->addWidget(m_cards);

    auto* footnote = new QHBoxLayout;
    footnote->setContentsMargins(0, 4, 0, 0);
    footnote->setSpacing(8);
    footnote->addWidget(
        new PictogramView(PictogramFamily::pages, QStringLiteral("hand.point.up.left"), 11, Theme::muted, content));
    footnote->addWidget(new PageLabel(tr("You can also switch between these from the notes window itself — click "
                                         "“Notes” in its top-left corner."),
                            ThemeFonts::sans(11.5), Theme::muted, true, content),
        1);
    column->addLayout(footnote);

    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    scrolledLayout->addWidget(PageColumn::wrap(content, QMargins(32, 0, 32, 36), false));
    // The stretch takes the height left under the content, so a tall window does not pull the
    // cards apart.
    scrolledLayout->addStretch(1);
    // Only this part scrolls and grows; the page header stays in place above it.
    page->addWidget(PageColumn::scrollArea(scrolled, false), 1);

    connect(&store, &BubbleNotesStore::layoutDidChange, this, &PluginsPage::refresh);
    connect(&store, &BubbleNotesStore::notesChanged, this, &PluginsPage::refresh);
    connect(&store, &BubbleNotesStore::panelVisibleChanged, this, &PluginsPage::refresh);
    // Has to come last: it uses the cards, the switch and the column buttons without null checks,
    // and gives them their first state.
    refresh();
}

// Needs both conditions, so a plugin that is stored as enabled but is not available counts as off
// everywhere on this page.
bool PluginsPage::cardsOn() const
{
    return NotesPlugins::isAvailable(NotesPlugin::cards)
        && m_services.notesStore.plugins().enabled.contains(NotesPlugin::cards);
}

// While the plugin is off the stored count is left untouched and merely not shown, so it comes
// back when the plugin is turned on again.
int PluginsPage::shownColumns() const
{
    return cardsOn() ? m_services.notesStore.plugins().cardColumns : NotesPluginConfig::defaultCardColumns;
}

void PluginsPage::refresh()
{
    const BubbleNotesStore& store = m_services.notesStore;
    // The same object without const, for the action below that changes the layout.
    BubbleNotesStore& editable = m_services.notesStore;
    // The button is offered only when there are notes to show and the window is not already
    // visible.
    m_showWindow->setVisible(!store.notes().isEmpty() && !store.isPanelVisible());
    m_simpleList->setShowing(store.noteLayout() == BubbleNoteLayout::rows);

    const bool on = cardsOn();
    const int columns = shownColumns();
    m_cardsSwitch->setChecked(on);
    m_cards->setBehaviour(QStringLiteral("In the notes window: ") + QString::number(columns)
        + QStringLiteral(" notes per row instead of one long list."));
    m_cards->setPreviewColumns(columns);
    // An enabled plugin is not enough: the store must also have the cards layout selected, since
    // the user can go back to the plain list with the plugin still on.
    m_cards->setShowing(on && store.noteLayout() == BubbleNoteLayout::cards);
    m_cards->setSettingsShown(on);
    // The action exists only while the plugin is on, so the card cannot select a layout whose
    // plugin is off.
    if (on)
        m_cards->setUse([&editable] { editable.setNoteLayout(BubbleNoteLayout::cards); });
    else
        m_cards->setUse(nullptr);
    for (int i = 0; i < m_columnChoices.size(); ++i) {
        // Compares with the stored count, not with shownColumns(). The two agree while the plugin
        // is on, which is also when these buttons are shown.
        const bool chosen = NotesPluginConfig::minCardColumns + i == store.plugins().cardColumns;
        m_columnChoices.at(i)->setButtonStyle(
            {chosen ? MirvaneButtonVariant::chipSelected : MirvaneButtonVariant::chip, MirvaneButtonSize::compact});
        m_columnChoices.at(i)->setAccessibleDescription(chosen ? tr("Selected") : tr("Not selected"));
    }
}
