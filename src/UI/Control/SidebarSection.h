#pragma once

#include "UI/Control/SidebarGlyph.h"

#include <QList>
#include <QString>

#include <optional>

// The pages of the control window. NOTE: the order is the sidebar's listing order.
enum class SidebarSection { home, notes, plugins, history, dictionary, personalization, shortcuts, settings };

// The groups the sidebar lists its pages under, in listing order.
enum class SidebarSectionGroup { workspace, personalize, system };

namespace SidebarSections {

QList<SidebarSection> all();
QString rawValue(SidebarSection section);
// The section whose raw value is exactly `raw` (case-sensitive, untrimmed).
std::optional<SidebarSection> fromRawValue(const QString& raw);
QString title(SidebarSection section);
SidebarSectionGroup group(SidebarSection section);
SidebarGlyph glyph(SidebarSection section);
// The group's sections in listing order.
QList<SidebarSection> items(SidebarSectionGroup group);

QList<SidebarSectionGroup> groups();
// Also the group's header text.
QString rawValue(SidebarSectionGroup group);
std::optional<SidebarSectionGroup> groupFromRawValue(const QString& raw);

// The page the window opens on: the section named by `environmentValue`, else home.
SidebarSection startSection(const std::optional<QString>& environmentValue);

} // namespace SidebarSections
