/*
 * Lays out the control window's navigation column: brand, grouped page list and footer, over a
 * background it paints itself. The constructor builds the items before it calls setSelected(),
 * which walks the m_items map to mark the chosen one. A click updates the selection and then emits
 * sectionChosen(); setSelected() itself emits nothing, so code can change the selection without
 * announcing a choice. Note count and reduced motion reach the items through the same map.
 */
#include "UI/Control/Sidebar.h"

#include "UI/Control/SidebarFooter.h"
#include "UI/Control/SidebarItem.h"
#include "UI/Kit/BrandMark.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

Sidebar::Sidebar(AppModel& model, SidebarSection selected, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
{
    setObjectName(QStringLiteral("controlSidebar"));
    setFixedWidth(fixedWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The window's own buttons may sit here.
    column->addSpacing(48);
    column->addWidget(buildBrand());
    // With stretch 1 the list takes the height left over, which keeps the footer at the bottom.
    column->addWidget(buildPageList(), 1);
    column->addSpacing(10);
    m_footer = new SidebarFooter(model, this);
    column->addWidget(m_footer);
    setSelected(selected);
}

QWidget* Sidebar::buildBrand()
{
    auto* brand = new QWidget(this);
    auto* stack = new QVBoxLayout(brand);
    stack->setContentsMargins(16, 0, 16, 20);
    stack->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(9);
    row->addWidget(new BrandMark(26, brand));
    auto* wordmark
        = new ThemeLabel(QStringLiteral("mirvane"), ThemeFonts::serif(16, QFont::DemiBold), Theme::ink, brand);
    wordmark->setObjectName(QStringLiteral("sidebarWordmark"));
    row->addWidget(wordmark);
    row->addStretch(1);
    stack->addLayout(row);
    auto* tagline = new ThemeLabel(QStringLiteral("The world's most private dictation"),
        ThemeFonts::sans(10.5, QFont::Medium), Theme::inkSoft, brand);
    tagline->setObjectName(QStringLiteral("sidebarTagline"));
    tagline->setWordWrap(true);
    stack->addWidget(tagline);
    return brand;
}

QWidget* Sidebar::buildPageList()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sidebarPageList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden, but a list taller than its viewport still scrolls with the wheel.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);

    auto* list = new QWidget(scroll);
    auto* groups = new QVBoxLayout(list);
    groups->setContentsMargins(10, 0, 10, 12);
    groups->setSpacing(18);
    for (SidebarSectionGroup group : SidebarSections::groups()) {
        auto* block = new QVBoxLayout;
        block->setSpacing(2);
        // No header is made for workspace, so m_groupHeaders can hold fewer entries than there are
        // groups.
        if (group != SidebarSectionGroup::workspace) {
            auto* header = new ThemeLabel(
                SidebarSections::rawValue(group), ThemeFonts::sans(11, QFont::Medium), Theme::muted, list);
            header->setObjectName(QStringLiteral("sidebarGroupHeader"));
            header->setContentsMargins(12, 2, 12, 4);
            block->addWidget(header);
            m_groupHeaders.append(header);
        }
        for (SidebarSection section : SidebarSections::items(group)) {
            auto* item = new SidebarItem(section, list);
            connect(item, &QAbstractButton::clicked, this, [this, section] {
                // Selecting first means that slots of sectionChosen() already find the new item
                // marked.
                setSelected(section);
                Q_EMIT sectionChosen(section);
            });
            m_items.insert(section, item);
            block->addWidget(item);
        }
        groups->addLayout(block);
    }
    groups->addStretch(1);
    // setWidget() turns the widget's autoFillBackground on, so switching it off has to come after
    // this call.
    scroll->setWidget(list);
    // The sidebar's own fill shows through.
    list->setAutoFillBackground(false);
    return scroll;
}

void Sidebar::setSelected(SidebarSection section)
{
    m_selected = section;
    // Visits every item, which unmarks the previous one without having to look it up.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setSelected(it.key() == section);
}

void Sidebar::setNoteCount(int count)
{
    // Zero or less is passed on as no value. The notes section must have an item, since value()
    // returns null for a missing key.
    m_items.value(SidebarSection::notes)->setBadge(count > 0 ? std::optional<int>(count) : std::nullopt);
}

void Sidebar::setReduceMotion(bool reduceMotion)
{
    for (SidebarItem* item : std::as_const(m_items))
        item->setReduceMotion(reduceMotion);
}

void Sidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(Theme::paperDeep, this));
}
