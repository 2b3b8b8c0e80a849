/*
 * Builds the page that shows writing styles by tab and turns clicks into changes of the model. A
 * fixed header sits above a scrolled column, and rebuild() clears that column and makes it again
 * from m_tab, m_tuneExpanded and the model's current values. Cards and fine-tune switches edit
 * styles through changeTabStyles(), and the model's change signals lead back to rebuild(), so a
 * widget's look is not kept in step by hand. One popover at a time holds the app picker, a chip's
 * actions or the overflow list.
 */
#include "UI/Pages/Styles/PersonalizationPage.h"

#include "Engine/Personalization/ActiveTargetInspector.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Kit/ThemeScrollBar.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/LayoutClearing.h"
#include "UI/Pages/PageColumn.h"
#include "UI/Pages/PagePopover.h"
#include "UI/Pages/Styles/AddStylePicker.h"
#include "UI/Pages/Styles/AppChip.h"
#include "UI/Pages/Styles/AppChipActions.h"
#include "UI/Pages/Styles/OverflowChipList.h"
#include "UI/Pages/Styles/StyleCardView.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Shared by buildCluster() and openOverflow(), which must cut the shelf at the same place: with 8
// profiles, six become chips, the tile reads "+2" and the popover lists the last two.
constexpr int shelfChipLimit = 6;

// A tab of the rail: its title over a bar that is green while the tab is selected.
class TabButton : public QAbstractButton
{
public:
    // The selection is fixed for the button's life; choosing another tab makes new buttons in
    // rebuild(). As the selection is otherwise shown by colour, weight and bar alone, the
    // accessible description states it in words.
    TabButton(const QString& title, bool selected)
        : m_selected(selected)
    {
        setText(title);
        setObjectName(QStringLiteral("styleTabButton"));
        setFont(ThemeFonts::sans(13, selected ? QFont::DemiBold : QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // The extra 11 points are a gap of 9 and the bar of 2, and paintEvent() keeps the text out
        // of the same 11. With a text height of 17 the button is 28 high: text in the top 17, bar
        // in the last 2.
        return {metrics.horizontalAdvance(text()), metrics.height() + 9 + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(Theme::color(m_selected ? Theme::ink : Theme::muted, this));
        painter.drawText(QRect(0, 0, width(), height() - 11), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (m_selected)
            painter.fillRect(QRect(0, height() - 2, width(), 2), Theme::color(Theme::forest, this));
    }

private:
    bool m_selected;
};

// A rounded rectangle filled with a gradient from faint green to cream.
class BannerBackground : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, Theme::color(Theme::forest.at(0.08), this));
        gradient.setColorAt(1, Theme::color(Theme::cream, this));
        // A pen is centred on its path, so the half-point inset keeps the 1-point outline inside
        // the widget instead of cutting half of it off at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setBrush(gradient);
        painter.setPen(QPen(Theme::color(Theme::hairline, this), 1));
        painter.drawRoundedRect(r, 12, 12);
    }
};

// How a square tile button is drawn.
struct TileLook
{
    ThemeColor fill;
    ThemeColor border;
    double borderWidth = 1;
    double radius = 8;
    // Dashes and gaps of the outline; solid when zero.
    double dash = 0;
};

// A square tile button: a count, or a plus sign when it has no text.
class TileButton : public QAbstractButton
{
public:
    TileButton(int side, TileLook look)
        : m_look(look)
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect());
        QPainterPath shape;
        shape.addRoundedRect(r, m_look.radius, m_look.radius);
        painter.fillPath(shape, Theme::color(m_look.fill, this));
        // Half the border lies on either side of the path, so a border of 2 is drawn 1 point in
        // and ends at the tile's edge.
        const double inset = m_look.borderWidth / 2;
        QPen pen(Theme::color(m_look.border, this), m_look.borderWidth);
        // Qt measures dash patterns in pen widths, not points. Dividing keeps the length as given:
        // a dash of 6 with a border of 2 becomes 3 pen widths, which is 6 points again.
        if (m_look.dash > 0)
            pen.setDashPattern({m_look.dash / m_look.borderWidth, m_look.dash / m_look.borderWidth});
        painter.setPen(pen);
        painter.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), m_look.radius, m_look.radius);
        // The text alone picks the face: the overflow tile sets a count such as "+2", while the
        // add tile sets none and gets the plus.
        if (!text().isEmpty()) {
            painter.setFont(ThemeFonts::sans(11, QFont::DemiBold));
            painter.setPen(Theme::color(Theme::muted, this));
            painter.drawText(rect(), Qt::AlignCenter, text());
        } else {
            Pictograms::paint(
                painter, PictogramFamily::dictionary, QStringLiteral("plus"), r, 12, Theme::color(Theme::forest, this));
        }
    }

private:
    TileLook m_look;
};

// A button that draws nothing of its own: its children are its label.
class BareButton : public QAbstractButton
{
public:
    BareButton() { setCursor(Qt::PointingHandCursor); }

protected:
    // The empty override has to be there, since paintEvent() is pure virtual in QAbstractButton.
    void paintEvent(QPaintEvent*) override { }
};

struct BannerText
{
    QString title;
    QString subtitle;
};

BannerText bannerText(StyleTab tab)
{
    const QString pickHint = QStringLiteral("Picking a card sets every app below at once.");
    switch (tab) {
    case StyleTab::messages:
        return {QStringLiteral("This style applies in your messengers"), pickHint};
    case StyleTab::work:
        return {QStringLiteral("This style applies where you work"), pickHint};
    case StyleTab::code:
        return {QStringLiteral("This style applies in editors and terminals"),
            QStringLiteral("Casing stays yours \u2014 Mirvane never re-cases an identifier.")};
    case StyleTab::notes:
        return {QStringLiteral("This style applies in your notes"), pickHint};
    case StyleTab::other:
        return {QStringLiteral("This style applies in the apps you added"), pickHint};
    // Leaves the switch for the text at the end, which also gives the function a result for a
    // value outside the enum. With no default label, a compiler can warn when a new tab has no
    // case here.
    case StyleTab::everywhere:
        break;
    }
    return {QStringLiteral("The rule everything above is an exception to"),
        QStringLiteral("Used in any app that doesn't have a style of its own.")};
}

// The holder takes the full width on offer, while the block inside stops growing at the column's
// maximum. The header and the scrolled content both go through here, so they share one width
// limit.
QWidget* centred(QWidget* block)
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    block->setMaximumWidth(PageColumn::maximumWidth);
    row->addWidget(block);
    return holder;
}

QWidget* hairline()
{
    auto* line = new RoundedPanel(0, Theme::hairline, FixedColor::clear);
    line->setFixedHeight(1);
    return line;
}

} // namespace

PersonalizationPage::PersonalizationPage(AppModel& model, FaviconLoader& favicons, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_favicons(favicons)
{
    setObjectName(QStringLiteral("personalizationPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Built once and kept outside the scrolled content, so it neither scrolls away nor goes with a
    // rebuild. It has to come before the first rebuild(), which uses m_addSuggested.
    page->addWidget(centred(buildHeader()));

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    ThemeScrollBar::installOn(*scroll);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* canvas = new QWidget;
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(32, 18, 32, 32);
    m_contentLayout->setSpacing(18);
    canvasLayout->addWidget(centred(m_content));
    // Takes up spare height, so that short content stays at the top of the canvas instead of being
    // spread over it.
    canvasLayout->addStretch(1);
    scroll->setWidget(canvas);
    // setWidget turns the fill on; the page shows through instead of Qt's grey.
    canvas->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    // The profiles decide which tabs are visible, so the current tab is settled against the new
    // set before it is drawn. The two signals below do not concern the profiles and rebuild with
    // the tab as it is.
    connect(&m_model, &AppModel::profilesChanged, this, [this] {
        m_tab = StyleSelection::settled(m_tab, m_model.profiles());
        rebuild();
    });
    connect(&m_model, &AppModel::defaultStyleChanged, this, &PersonalizationPage::rebuild);
    connect(&m_model, &AppModel::siteMatchingEnabledChanged, this, &PersonalizationPage::rebuild);
    // The first rebuild also sets the pointers that bannerTitle() and fineTuneCounter() follow
    // without a check, so it has to happen before the constructor ends.
    m_tab = StyleSelection::settled(m_tab, m_model.profiles());
    rebuild();
}

PersonalizationPage::~PersonalizationPage() = default;

PagePopover* PersonalizationPage::popover() const
{
    return m_popover;
}

QWidget* PersonalizationPage::buildHeader()
{
    auto* header = new QWidget;
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(32, 26, 32, 0);
    column->setSpacing(18);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new ThemeLabel(QStringLiteral("Writing styles"), ThemeFonts::sans(23, QFont::DemiBold), Theme::ink));
    row->addStretch(1);
    m_addSuggested
        = new MirvaneButton(QStringLiteral("Add suggested"), MirvaneButtonVariant::quiet, MirvaneButtonSize::compact);
    m_addSuggested->setObjectName(QStringLiteral("addSuggestedButton"));
    m_addSuggested->setToolTip(
        QStringLiteral("Add ready-made styles for the apps on this computer that don't have one"));
    m_addApp = new MirvaneButton(QStringLiteral("Add app"), MirvaneButtonVariant::quiet, MirvaneButtonSize::compact);
    m_addApp->setObjectName(QStringLiteral("addAppButton"));
    m_addApp->setIcon(Pictograms::icon(PictogramFamily::dictionary, QStringLiteral("plus"), 11));
    row->addWidget(m_addSuggested);
    row->addWidget(m_addApp);
    column->addLayout(row);
    column->addWidget(hairline());
    connect(m_addSuggested, &MirvaneButton::clicked, this, [this] { m_model.addStarterPresets(); });
    // This anchor belongs to the header and outlives a rebuild, unlike the add tile in the banner,
    // which opens the same picker.
    connect(m_addApp, &MirvaneButton::clicked, this, [this] { openPicker(m_addApp); });
    return header;
}

// Checks the tab against the current profiles again when the page is shown, and rebuilds only if
// the tab has to change.
void PersonalizationPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const StyleTab settled = StyleSelection::settled(m_tab, m_model.profiles());
    if (settled != m_tab)
        selectTab(settled);
}

// Takes the tab as it is, without settling it. Callers pass a tab from the rail, one that is
// already settled, or the one a profile was just moved or added to.
void PersonalizationPage::selectTab(StyleTab tab)
{
    m_tab = tab;
    rebuild();
}

std::vector<StyleTab> PersonalizationPage::shownTabs() const
{
    return StyleSelection::visibleTabs(m_model.profiles());
}

void PersonalizationPage::rebuild()
{
    // The button lives in the header, so it is not made anew but hidden while the model reports no
    // missing starter profiles.
    m_addSuggested->setVisible(!m_model.missingStarterProfiles().empty());
    clearLayout(*m_contentLayout);
    // These lists and pointers refer to widgets that were in the cleared layout, so they are
    // emptied before the builders fill them again. The overflow tile and the add tile need the
    // explicit null because some tabs have neither. The banner title, the counter and the site
    // switch are not reset, as the builders below set them on every rebuild.
    m_tabButtons.clear();
    m_cards.clear();
    m_chips.clear();
    m_extraSwitches.clear();
    m_overflowTile = nullptr;
    m_addChip = nullptr;
    m_contentLayout->addWidget(buildTabRail());
    m_contentLayout->addWidget(buildBanner());
    m_contentLayout->addWidget(buildCardRow());
    m_contentLayout->addWidget(buildFineTune());
    m_contentLayout->addWidget(buildSiteRow());
}

QWidget* PersonalizationPage::buildTabRail()
{
    auto* rail = new QWidget;
    auto* column = new QVBoxLayout(rail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(22);
    for (const StyleTab tab : shownTabs()) {
        auto* button = new TabButton(StyleTabs::title(tab), tab == m_tab);
        // The tab is captured by value, because the loop variable is gone when the click comes.
        // The click leads to a rebuild, which replaces this whole rail, the clicked button
        // included.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { selectTab(tab); });
        row->addWidget(button);
        m_tabButtons << button;
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(hairline());
    return rail;
}

QWidget* PersonalizationPage::buildBanner()
{
    auto* banner = new BannerBackground;
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(20);
    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    const BannerText words = bannerText(m_tab);
    auto* title = new ThemeLabel(words.title, ThemeFonts::serif(17, QFont::DemiBold), Theme::ink);
    m_bannerTitle = title;
    text->addWidget(title);
    auto* subtitle = new ThemeLabel(words.subtitle, ThemeFonts::sans(12), Theme::muted);
    subtitle->setWordWrap(true);
    text->addWidget(subtitle);
    row->addLayout(text, 1);
    // The everywhere tab stands for the default style and has no apps to show, so it gets no
    // cluster; m_addChip and m_overflowTile stay null there.
    if (m_tab != StyleTab::everywhere) {
        row->addSpacing(12);
        row->addWidget(buildCluster());
    }
    return banner;
}

QWidget* PersonalizationPage::buildCluster()
{
    auto* cluster = new QWidget;
    auto* row = new QHBoxLayout(cluster);
    row->setContentsMargins(0, 0, 0, 0);
    // The chips overlap by the 8 points of the usual spacing: they touch.
    row->setSpacing(0);
    const std::vector<FormattingProfile> shelf = StyleSelection::shelfProfiles(m_tab, m_model.profiles());
    // Stops at the end of the shelf or after six chips, whichever comes first, so an empty shelf
    // leaves just the add tile in the cluster.
    for (std::size_t i = 0; i < shelf.size() && i < std::size_t(shelfChipLimit); ++i) {
        auto* chip = new AppChip(m_model, m_favicons, shelf[i]);
        connect(chip, &AppChip::actionsRequested, this, [this, chip] { openChipActions(chip); });
        // Copied for the menu handler, since the shelf is a local list that is gone by the time a
        // menu is asked for. The other handler holds the chip itself and reads its profile when it
        // is clicked.
        const FormattingProfile profile = shelf[i];
        connect(chip, &AppChip::menuRequested, this, [this, profile, chip](const QPoint& at) {
            AppChipMenu::make(
                m_model, profile, [this](StyleTab tab) { selectTab(tab); }, chip)
                ->popup(at);
        });
        row->addWidget(chip);
        m_chips << chip;
    }
    // Exactly six profiles fit without a tile; the seventh brings one that reads "+1". The tooltip
    // gets the whole shelf, not just the part that is left over.
    if (shelf.size() > std::size_t(shelfChipLimit)) {
        auto* tile = new TileButton(32, {Theme::paperLight, Theme::cream, 2, 8});
        tile->setObjectName(QStringLiteral("overflowTile"));
        tile->setText(QStringLiteral("+%1").arg(shelf.size() - shelfChipLimit));
        tile->setToolTip(StyleSelection::overflowNames(shelf));
        connect(tile, &QAbstractButton::clicked, this, &PersonalizationPage::openOverflow);
        row->addWidget(tile);
        m_overflowTile = tile;
    }
    row->addSpacing(12);
    // The values fill TileLook in order: no fill, a faint green border 1 wide, a radius of 8 and
    // dashes of 3. No text is set, which is what makes the tile paint a plus.
    auto* add = new TileButton(30, {FixedColor::clear, Theme::forest.at(0.3), 1, 8, 3});
    add->setObjectName(QStringLiteral("addChip"));
    add->setToolTip(QStringLiteral("Add an app or website"));
    connect(add, &QAbstractButton::clicked, this, [this, add] { openPicker(add); });
    row->addWidget(add);
    m_addChip = add;
    return cluster;
}

QWidget* PersonalizationPage::buildCardRow()
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    // For a tab with apps the styles come from its profiles, otherwise from the default style, so
    // both kinds of tab go through the same card code. buildFineTune() asks for the same list,
    // which keeps the selected card and the badge in agreement.
    const std::vector<FormattingStyle> styles
        = StyleSelection::tabStyles(m_tab, m_model.profiles(), m_model.defaultStyle());
    const std::optional<StyleCardSpec> selected = StyleSelection::selectedCard(m_tab, styles);
    for (const StyleCardSpec& card : StyleTabs::cards(m_tab)) {
        // When no card fits the styles, selected is empty and no card is marked; the fine-tune row
        // then carries a badge that says why.
        auto* view = new StyleCardView(card, m_tab, selected && selected->id == card.id);
        connect(view, &QAbstractButton::clicked, this, [this, card] { pickCard(card); });
        // Equal stretch shares the width evenly among the cards, and the top alignment lets a card
        // keep its own height instead of growing to that of the tallest.
        row->addWidget(view, 1, Qt::AlignTop);
        m_cards << view;
    }
    return holder;
}

QWidget* PersonalizationPage::buildFineTune()
{
    const std::vector<FormattingStyle> styles
        = StyleSelection::tabStyles(m_tab, m_model.profiles(), m_model.defaultStyle());
    auto* section = new RoundedPanel(10, Theme::cream.at(0.6), Theme::hairline);
    section->setObjectName(QStringLiteral("fineTune"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);

    auto* label = new BareButton;
    label->setObjectName(QStringLiteral("fineTuneToggle"));
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(10);
    auto* disclosure = new PictogramView(PictogramFamily::dictionary,
        m_tuneExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 9, Theme::inkSoft,
        QSize(12, 12));
    labelRow->addWidget(disclosure);
    labelRow->addWidget(
        new ThemeLabel(QStringLiteral("Fine tune"), ThemeFonts::sans(12, QFont::Medium), Theme::inkSoft));
    labelRow->addStretch(1);
    // A reference to the member, so fineTuneBadge() returns what this build decided. The capsule
    // shows it in capitals: "Mixed" in the member is drawn as "MIXED". It is cleared first, as the
    // last build may have left a badge.
    QString& badge = m_badgeText;
    badge.clear();
    QString help;
    // Mixed is tested first: apps that differ from one another get that badge, and Custom is left
    // for styles that agree but fit no card.
    if (StyleSelection::isMixed(styles)) {
        badge = QStringLiteral("Mixed");
        help = QStringLiteral("These apps are set differently \u2014 pick a card to make them agree");
    } else if (!StyleSelection::selectedCard(m_tab, styles)) {
        badge = QStringLiteral("Custom");
        help = QStringLiteral("Tuned past all three cards");
    }
    if (!badge.isEmpty()) {
        auto* capsule = new RoundedPanel(8, FixedColor::clear, Theme::amber.at(0.5));
        auto* capsuleLayout = new QHBoxLayout(capsule);
        capsuleLayout->setContentsMargins(7, 1, 7, 1);
        capsuleLayout->addWidget(new ThemeLabel(badge.toUpper(), ThemeFonts::sans(9.5, QFont::DemiBold), Theme::amber));
        capsule->setToolTip(help);
        labelRow->addWidget(capsule);
    }
    // The first number counts the extras that are on in the tab's styles, the second the extras
    // there are: with 3 on out of 8 it reads "3 of 8 on".
    m_counter = new ThemeLabel(
        QStringLiteral("%1 of %2 on").arg(StyleSelection::extrasOnCount(styles)).arg(StyleSelection::extras().size()),
        ThemeFonts::sans(11), Theme::muted);
    m_counter->setObjectName(QStringLiteral("fineTuneCounter"));
    labelRow->addWidget(m_counter);
    label->setMinimumHeight(22);
    // Lets clicks on the labels, the arrow and the badge fall through to the button under them;
    // otherwise the child under the pointer would get the click. It has to follow the last
    // addWidget() on this row, as it reaches only children that exist by now.
    for (QWidget* child : label->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(label, &QAbstractButton::clicked, this, [this] { setFineTuneExpanded(!m_tuneExpanded); });
    column->addWidget(label);

    auto* grid = new QWidget;
    // The grid is built even while folded and merely hidden, so extraSwitch() finds the switches
    // in either state.
    grid->setVisible(m_tuneExpanded);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setHorizontalSpacing(28);
    gridLayout->setVerticalSpacing(0);
    int index = 0;
    for (const StyleSelection::ExtraEntry& entry : StyleSelection::extras()) {
        auto* cell = new QWidget;
        cell->setMinimumHeight(40);
        cell->setToolTip(entry.help);
        auto* cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, 0, 0, 0);
        cellRow->setSpacing(11);
        cellRow->addWidget(new ThemeLabel(entry.label, ThemeFonts::sans(12, QFont::Medium), Theme::inkSoft));
        cellRow->addStretch(1);
        auto* toggle = new ToggleSwitch(ToggleSwitchSize::mini, entry.label);
        toggle->setTint(Theme::forestFill);
        toggle->setChecked(StyleSelection::isOn(entry.flag, styles));
        const StyleSelection::Extra flag = entry.flag;
        // Listens to clicked, which setChecked() does not send, so showing the stored state cannot
        // write it back as an edit. The argument is the state after the click.
        connect(toggle, &QAbstractButton::clicked, this, [this, flag](bool on) { setExtra(flag, on); });
        cellRow->addWidget(toggle);
        // Fills two columns row by row: entry 0 goes to row 0, column 0, entry 1 to row 0, column
        // 1, and entry 5 to row 2, column 1.
        gridLayout->addWidget(cell, index / 2, index % 2);
        m_extraSwitches.append({flag, toggle});
        ++index;
    }
    column->addWidget(grid);
    return section;
}

QWidget* PersonalizationPage::buildSiteRow()
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(hairline());
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(new ThemeLabel(
        QStringLiteral("Match styles to the website you're on"), ThemeFonts::sans(12, QFont::Medium), Theme::inkSoft));
    auto* detail = new ThemeLabel(QStringLiteral("Mirvane reads your browser's active tab address on this computer to "
                                                 "pick a style. It is never saved and never sent."),
        ThemeFonts::sans(11), Theme::muted);
    detail->setWordWrap(true);
    text->addWidget(detail);
    row->addLayout(text, 1);
    m_siteSwitch = new ToggleSwitch(ToggleSwitchSize::mini, QStringLiteral("Match styles to the website you're on"));
    m_siteSwitch->setTint(Theme::forestFill);
    m_siteSwitch->setObjectName(QStringLiteral("siteMatchingSwitch"));
    // The model holds the setting; its change signal rebuilds the page, and the new switch reads
    // the value here. This row does not depend on the tab.
    m_siteSwitch->setChecked(m_model.siteMatchingEnabled());
    connect(m_siteSwitch, &QAbstractButton::clicked, this, &PersonalizationPage::setSiteMatching);
    row->addWidget(m_siteSwitch);
    column->addLayout(row);
    return holder;
}

ToggleSwitch* PersonalizationPage::extraSwitch(StyleSelection::Extra flag) const
{
    for (const auto& [entry, toggle] : m_extraSwitches) {
        if (entry == flag)
            return toggle;
    }
    // Reached when no extra with this flag was listed at the last build, so callers have to expect
    // null. A pointer that is returned is good until the next rebuild, which replaces the
    // switches.
    return nullptr;
}

QString PersonalizationPage::fineTuneBadge() const
{
    return m_badgeText;
}

QString PersonalizationPage::fineTuneCounter() const
{
    return m_counter->text();
}

void PersonalizationPage::setFineTuneExpanded(bool expanded)
{
    // Kept in a member, as the grid itself does not survive a rebuild; the section therefore stays
    // open or folded when the tab or a style changes.
    m_tuneExpanded = expanded;
    rebuild();
}

QString PersonalizationPage::bannerTitle() const
{
    return m_bannerTitle->text();
}

void PersonalizationPage::pickCard(const StyleCardSpec& card)
{
    // The lambda refers to the card instead of copying it, so the change has to be applied before
    // this call returns.
    changeTabStyles([&card](FormattingStyle& style) { StyleSelection::applyCard(style, card.style); });
}

void PersonalizationPage::setExtra(StyleSelection::Extra flag, bool on)
{
    // Sets the flag to the given value and does not flip it style by style, so apps that differed
    // in this extra end up with the same setting.
    changeTabStyles([flag, on](FormattingStyle& style) { StyleSelection::applyExtra(style, flag, on); });
}

// Applies one change to whatever the tab stands for. A tab with a category hands the change to the
// model for that category's styles; a tab without one edits the default style. Cards and extras
// both come through here, so the two kinds of tab are told apart in one place.
void PersonalizationPage::changeTabStyles(const std::function<void(FormattingStyle&)>& change)
{
    const std::optional<StyleCategory> category = StyleTabs::category(m_tab);
    if (category) {
        m_model.updateStyles(*category, change);
        return;
    }
    // The change is made on a copy, which is then compared, in the form withHiddenOptions() gives
    // it, with the stored style. If they are equal the model is not called and sends no signal, so
    // the page rebuilds itself to put back a switch that has already flipped under the click.
    FormattingStyle edited = m_model.defaultStyle();
    change(edited);
    // An unchanged style is not stored again.
    if (PersonalizationStore::withHiddenOptions(edited) != m_model.defaultStyle())
        m_model.setDefaultStyle(edited);
    else
        rebuild();
}

void PersonalizationPage::setSiteMatching(bool on)
{
    // The choice is stored first in both directions; the consent step follows only when matching
    // is switched on, so switching it off does not lead to it.
    m_model.storeSiteMatching(on);
    if (on)
        ActiveTargetInspector::primeAutomationConsent();
}

void PersonalizationPage::addPicked(const FormattingProfile& profile)
{
    // Closing comes first, before the changes below rebuild the page. Qt puts off the deletion to
    // the event loop, so the picker whose signal is being handled still exists while this runs.
    closePopover();
    m_model.addProfile(profile);
    // Goes to the tab that holds the new profile's category, so the added app is in view. If no
    // tab has that category, the page stays where it is.
    for (const StyleTab tab : StyleTabs::all()) {
        if (StyleTabs::category(tab) == profile.category) {
            selectTab(tab);
            break;
        }
    }
}

void PersonalizationPage::openPicker(QWidget* anchor)
{
    auto* picker = new AddStylePicker(m_model, m_favicons);
    connect(picker, &AddStylePicker::picked, this, &PersonalizationPage::addPicked);
    showPopover(picker, anchor);
}

void PersonalizationPage::openChipActions(AppChip* chip)
{
    // The actions work on the profile as the chip holds it now. A move switches the page to the
    // new tab, which replaces the chip, but the popover belongs to the page and stays until
    // finished closes it.
    auto* actions = new AppChipActions(m_model, chip->profile());
    connect(actions, &AppChipActions::moved, this, &PersonalizationPage::selectTab);
    connect(actions, &AppChipActions::finished, this, &PersonalizationPage::closePopover);
    showPopover(actions, chip);
}

void PersonalizationPage::openOverflow()
{
    std::vector<FormattingProfile> shelf = StyleSelection::shelfProfiles(m_tab, m_model.profiles());
    // Drops the profiles that already have a chip: of 8, the first six go and two are listed. The
    // shelf is read afresh, so the min keeps the erase within bounds should it hold fewer than six
    // by now, which leaves an empty list.
    shelf.erase(shelf.begin(), shelf.begin() + std::min<std::ptrdiff_t>(shelfChipLimit, std::ptrdiff_t(shelf.size())));
    auto* list = new OverflowChipList(m_model, std::move(shelf));
    connect(list, &OverflowChipList::moved, this, &PersonalizationPage::selectTab);
    connect(list, &OverflowChipList::finished, this, &PersonalizationPage::closePopover);
    showPopover(list, m_overflowTile);
}

void PersonalizationPage::showPopover(QWidget* content, QWidget* anchor)
{
    // The popover that is open goes first, so two are not shown together and m_popover can be set
    // to the new one.
    closePopover();
    // Owned by the page: the anchor itself may be rebuilt while the popover is open.
    m_popover = new PagePopover(content, this);
    m_popover->setAttribute(Qt::WA_DeleteOnClose);
    // An overflow tile that is not there comes in as null; the popover is then placed by the page
    // itself.
    m_popover->showBelow(anchor ? *anchor : *this);
}

// Does nothing when no popover is open, so showPopover() and addPicked() can call it without
// asking first.
void PersonalizationPage::closePopover()
{
    if (m_popover)
        m_popover->close();
}
