/*
 * Lays out one setting as a title above its detail text, with the control beside them.
 */
#include "UI/Pages/Plugins/PluginSettingRow.h"

#include "UI/Pages/PageLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PluginSettingRow::PluginSettingRow(const QString& title, const QString& detail, QWidget* control, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new PageLabel(title, ThemeFonts::sans(12.5, QFont::DemiBold), Theme::ink, false, this));
    texts->addWidget(new PageLabel(detail, ThemeFonts::sans(11), Theme::muted, true, this));
    // The texts take the spare width, which leaves the control at the trailing edge.
    row->addLayout(texts, 1);
    // The row takes over the control, so it is deleted with the row.
    control->setParent(this);
    row->addWidget(control);
}
