/*
 * Pins down the fixed tables behind the sidebar: the raw text of sections and groups, the order of
 * pages in their groups, and some titles and glyphs. Values go in as plain data and come back as
 * enum values or text, so no window and no shared state is involved. Raw values are matched
 * exactly, and text that matches no section gives the home page as the start page.
 */
#include "UI/Control/SidebarSection.h"

#include <QTest>

// Lets QTest keep an optional string in a data column and fetch it again, so that an unset value
// and an empty one are separate rows.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSidebarSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Case and surrounding spaces count. "writing" is refused because it names the glyph of the
    // personalization section, whose raw value is "personalization".
    void theStartPageNeedsAnExactRawValue_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<SidebarSection>("section");
        QTest::newRow("unset") << std::optional<QString>() << SidebarSection::home;
        QTest::newRow("empty") << std::optional<QString>(QString()) << SidebarSection::home;
        QTest::newRow("capitalised") << std::optional<QString>(QStringLiteral("History")) << SidebarSection::home;
        QTest::newRow("glyph name, not raw value")
            << std::optional<QString>(QStringLiteral("writing")) << SidebarSection::home;
        QTest::newRow("padded") << std::optional<QString>(QStringLiteral(" history")) << SidebarSection::home;
        QTest::newRow("history") << std::optional<QString>(QStringLiteral("history")) << SidebarSection::history;
        QTest::newRow("personalization") << std::optional<QString>(QStringLiteral("personalization"))
                                         << SidebarSection::personalization;
    }

    void theStartPageNeedsAnExactRawValue()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(SidebarSection, section);
        QCOMPARE(SidebarSections::startSection(value), section);
    }

    // A section whose raw value cannot be read back would not survive being stored as text. The
    // loop covers what all() returns, and the count of 8 catches a section left out of that list.
    void everySectionRoundTripsThroughItsRawValue()
    {
        for (SidebarSection section : SidebarSections::all())
            QCOMPARE(SidebarSections::fromRawValue(SidebarSections::rawValue(section)), section);
        QCOMPARE(SidebarSections::all().size(), 8);
    }

    // The groups hold 4, 2 and 2 pages, which together make the 8 sections. Order matters, since
    // lists are compared element by element.
    void theGroupsListTheirPagesInOrder()
    {
        using S = SidebarSection;
        QCOMPARE(SidebarSections::items(SidebarSectionGroup::workspace),
            (QList<S> {S::home, S::notes, S::plugins, S::history}));
        QCOMPARE(
            SidebarSections::items(SidebarSectionGroup::personalize), (QList<S> {S::dictionary, S::personalization}));
        QCOMPARE(SidebarSections::items(SidebarSectionGroup::system), (QList<S> {S::shortcuts, S::settings}));
        QCOMPARE(SidebarSections::rawValue(SidebarSectionGroup::personalize), QStringLiteral("Personalize"));
        QCOMPARE(SidebarSections::groupFromRawValue(QStringLiteral("System")), SidebarSectionGroup::system);
        // Group raw values are capitalised, unlike section raw values such as "history", and the
        // lower-case form gives no group.
        QCOMPARE(SidebarSections::groupFromRawValue(QStringLiteral("system")), std::nullopt);
    }

    void writingStylesUsesThePencil()
    {
        QCOMPARE(SidebarSections::title(SidebarSection::personalization), QStringLiteral("Writing styles"));
        QCOMPARE(SidebarSections::glyph(SidebarSection::personalization), SidebarGlyph::writing);
        QCOMPARE(SidebarSections::glyph(SidebarSection::shortcuts), SidebarGlyph::shortcuts);
    }
};

// Nothing here needs a widget or a screen, so the test runs on a core application alone.
QTEST_GUILESS_MAIN(TestSidebarSection)
#include "TestSidebarSection.moc"
