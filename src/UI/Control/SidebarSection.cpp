/*
 * Maps the control window's pages and groups to their names, titles and pictograms. One constant
 * table holds a row per page, and the lookups either index it by enum value or scan it in order,
 * so the table's order is also the listing order. Group names sit in a second array indexed the
 * same way. The reverse lookups return an empty optional for unknown text, which startSection
 * turns into the home page.
 */
#include "UI/Control/SidebarSection.h"

#include <array>

namespace {

struct SectionInfo
{
    SidebarSection section;
    // The stable name used for lookups and object names; it can differ from the title, as with
    // "personalization" and "Writing styles".
    const char* raw;
    const char* title;
    SidebarSectionGroup group;
    SidebarGlyph glyph;
};

using G = SidebarSectionGroup;
// Rows must stand in the order of the SidebarSection enumerators, because info uses the enum value
// as index. A new page needs its row at the matching place.
constexpr std::array sectionTable {
    SectionInfo {SidebarSection::home, "home", "Home", G::workspace, SidebarGlyph::home},
    SectionInfo {SidebarSection::notes, "notes", "Notes", G::workspace, SidebarGlyph::notes},
    SectionInfo {SidebarSection::plugins, "plugins", "Plugins", G::workspace, SidebarGlyph::plugins},
    SectionInfo {SidebarSection::history, "history", "History", G::workspace, SidebarGlyph::history},
    SectionInfo {SidebarSection::dictionary, "dictionary", "Dictionary", G::personalize, SidebarGlyph::dictionary},
    SectionInfo {
        SidebarSection::personalization, "personalization", "Writing styles", G::personalize, SidebarGlyph::writing},
    SectionInfo {SidebarSection::shortcuts, "shortcuts", "Shortcuts", G::system, SidebarGlyph::shortcuts},
    SectionInfo {SidebarSection::settings, "settings", "Settings", G::system, SidebarGlyph::settings},
};

const SectionInfo& info(SidebarSection section)
{
    // There is no search and no bounds check: dictionary has the value 4 and so reads the fifth
    // row.
    return sectionTable[static_cast<size_t>(section)];
}

// Indexed by the value of SidebarSectionGroup, so the order has to match that enum.
constexpr std::array groupRawValues {"Workspace", "Personalize", "System"};

} // namespace

namespace SidebarSections {

QList<SidebarSection> all()
{
    QList<SidebarSection> sections;
    for (const SectionInfo& row : sectionTable)
        sections.append(row.section);
    return sections;
}

QString rawValue(SidebarSection section)
{
    return QString::fromLatin1(info(section).raw);
}

std::optional<SidebarSection> fromRawValue(const QString& raw)
{
    for (const SectionInfo& row : sectionTable) {
        if (raw == QLatin1String(row.raw))
            return row.section;
    }
    return std::nullopt;
}

QString title(SidebarSection section)
{
    return QString::fromLatin1(info(section).title);
}

SidebarSectionGroup group(SidebarSection section)
{
    return info(section).group;
}

SidebarGlyph glyph(SidebarSection section)
{
    return info(section).glyph;
}

QList<SidebarSection> items(SidebarSectionGroup group)
{
    QList<SidebarSection> sections;
    // Scanning the table keeps the listing order without a sort: system yields shortcuts, then
    // settings.
    for (const SectionInfo& row : sectionTable) {
        if (row.group == group)
            sections.append(row.section);
    }
    return sections;
}

QList<SidebarSectionGroup> groups()
{
    // Written out by hand. A group left out here is also not found by groupFromRawValue, which
    // searches this list.
    return {G::workspace, G::personalize, G::system};
}

QString rawValue(SidebarSectionGroup group)
{
    return QString::fromLatin1(groupRawValues[static_cast<size_t>(group)]);
}

std::optional<SidebarSectionGroup> groupFromRawValue(const QString& raw)
{
    for (SidebarSectionGroup group : groups()) {
        // Case matters: "Workspace" matches, "workspace" does not.
        if (raw == rawValue(group))
            return group;
    }
    return std::nullopt;
}

SidebarSection startSection(const std::optional<QString>& environmentValue)
{
    if (!environmentValue)
        return SidebarSection::home;
    // The match is exact, so "notes" opens the notes page while "Notes" or an unknown name falls
    // back to home.
    return fromRawValue(*environmentValue).value_or(SidebarSection::home);
}

} // namespace SidebarSections
