#pragma once

#include "UI/Control/SidebarSection.h"

#include <QHash>
#include <QWidget>

#include <functional>

class AppModel;
class SidebarFooter;
class SidebarItem;
class ThemeLabel;

// The control window's left column: the brand, the pages in their groups and the privacy line.
class Sidebar final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 248;

    Sidebar(AppModel& model, SidebarSection selected, QWidget* parent = nullptr);

    SidebarSection selected() const { return m_selected; }
    void setSelected(SidebarSection section);
    // The Notes row counts this many notes; 0 shows no badge.
    void setNoteCount(int count);
    // While on, the rows' hover fill changes without fading.
    void setReduceMotion(bool reduceMotion);

    SidebarItem* item(SidebarSection section) const { return m_items.value(section); }
    // The header of each group that shows one, in listing order.
    QList<ThemeLabel*> groupHeaders() const { return m_groupHeaders; }
    SidebarFooter* footer() const { return m_footer; }

Q_SIGNALS:
    // A row was clicked.
    void sectionChosen(SidebarSection section);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* buildBrand();
    QWidget* buildPageList();

    SidebarSection m_selected;
    QHash<SidebarSection, SidebarItem*> m_items;
    QList<ThemeLabel*> m_groupHeaders;
    SidebarFooter* m_footer = nullptr;
};
