/*
 * Makes the small widget groups that settings sections stack in a vertical layout. The factories
 * return widgets without a parent, so the caller has to place them; adding one to a page's layout,
 * as addRow() does, hands its ownership to that page.
 */
#include "UI/Pages/Settings/SettingsBlocks.h"

#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace SettingsBlocks {

QWidget* intro(const QString& title, const QString& detail)
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(new PageLabel(title, ThemeFonts::sans(14.5, QFont::DemiBold), Theme::ink, false, block));
    column->addWidget(new PageLabel(detail, ThemeFonts::sans(12.5), Theme::muted, true, block));
    return block;
}

QWidget* sectionHairline()
{
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("sectionHairline"));
    auto* column = new QVBoxLayout(holder);
    // With the line's height of 1 the block takes 53 in all.
    column->setContentsMargins(0, 26, 0, 26);
    auto* line = new PagePanel(Theme::hairline, FixedColor::clear, 0, holder);
    line->setFixedHeight(1);
    column->addWidget(line);
    return holder;
}

// The gap comes on top of the column's own spacing, so it is exact only where that spacing is 0,
// as in the model section.
void addRow(QVBoxLayout& column, QWidget* widget, int spacing)
{
    column.addSpacing(spacing);
    column.addWidget(widget);
}

SwitchRow switchRow(const QString& title, const QString& description, const QString& note, const ThemeColor& tint,
    const QString& accessibilityHint)
{
    SwitchRow made;
    made.row = new QWidget;
    auto* row = new QHBoxLayout(made.row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new PageLabel(title, ThemeFonts::sans(14, QFont::DemiBold), Theme::ink, false, made.row));
    texts->addWidget(new PageLabel(description, ThemeFonts::sans(12.5), Theme::muted, true, made.row));
    // The label is made even for an empty note, so a caller can always reach it through the
    // returned struct. That struct holds plain pointers; the row owns the label and the switch.
    auto* noteLabel = new PageLabel(note, ThemeFonts::sans(11), Theme::muted.at(0.9), true, made.row);
    noteLabel->setObjectName(QStringLiteral("note"));
    texts->addWidget(noteLabel);
    made.note = noteLabel;
    // The stretch gives the texts all spare width and keeps the switch at the trailing edge.
    row->addLayout(texts, 1);
    made.toggle = new ToggleSwitch(ToggleSwitchSize::small, title, made.row);
    made.toggle->setTint(tint);
    made.toggle->setAccessibleDescription(accessibilityHint);
    row->addWidget(made.toggle, 0, Qt::AlignVCenter);
    return made;
}

} // namespace SettingsBlocks
