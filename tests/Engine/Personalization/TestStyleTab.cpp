/*
 * Pins the tabs of the style page: their stored names and order, the cards each one offers, and
 * the tabs an app can be moved to. rawValues goes from tab to string and back, cards compares card
 * ids and styles with the catalog's recipes, and destinations checks one category per data row.
 * Tabs are compared through toString, so a failure prints readable names.
 */
#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/StyleTab.h"

#include <QTest>

class TestStyleTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValues()
    {
        QStringList raw;
        for (const StyleTab tab : StyleTabs::all()) {
            raw << toString(tab);
            QCOMPARE(StyleTabs::fromString(toString(tab)), std::optional(tab));
        }
        // Pins both the spelling and the order of all(); a renamed or reordered tab fails here
        // even though the round trip above still passes.
        QCOMPARE(raw, (QStringList {"messages", "work", "code", "notes", "other", "everywhere"}));
        QVERIFY(!StyleTabs::fromString(QStringLiteral("Everywhere")));
        // Parsing neither ignores case nor trims, so one trailing space is enough to be refused.
        QVERIFY(!StyleTabs::fromString(QStringLiteral("notes ")));
        QCOMPARE(StyleTabs::title(StyleTab::everywhere), QStringLiteral("Everywhere else"));
        QVERIFY(StyleTabs::category(StyleTab::messages) == StyleCategory::social);
        QVERIFY(StyleTabs::category(StyleTab::notes) == StyleCategory::personal);
        // This tab stands for no single category, so callers must handle an empty result.
        QVERIFY(!StyleTabs::category(StyleTab::everywhere));
    }

    void cards()
    {
        const auto ids = [](StyleTab tab) {
            QStringList list;
            for (const StyleCardSpec& card : StyleTabs::cards(tab))
                list << card.id;
            return list;
        };
        QCOMPARE(ids(StyleTab::code), (QStringList {"code", "casual", "formal"}));
        QCOMPARE(ids(StyleTab::everywhere), (QStringList {"formal", "casual", "veryCasual"}));
        QCOMPARE(StyleCardSpec::veryCasual().name, QStringLiteral("very casual"));
        QCOMPARE(StyleCardSpec::veryCasual().rule, QStringLiteral("no capitals · no full stop"));
        QCOMPARE(StyleCardSpec::formal().style, FormattingStyle::standard());
        // The cards must carry the same styles as the catalog's recipes, so a change to one side
        // alone fails.
        QCOMPARE(StyleCardSpec::casual().style, AppCatalog::Recipe::chat());
        QCOMPARE(StyleCardSpec::code().style, AppCatalog::Recipe::code());
    }

    void destinations_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QStringList>("tabs");
        // A category's own tab is left out, and so is everywhere: social belongs to messages,
        // which leaves work, code, notes and other.
        QTest::newRow("social") << int(StyleCategory::social) << QStringList {"work", "code", "notes", "other"};
        QTest::newRow("other") << int(StyleCategory::other) << QStringList {"messages", "work", "code", "notes"};
        QTest::newRow("personal") << int(StyleCategory::personal) << QStringList {"messages", "work", "code", "other"};
    }

    void destinations()
    {
        QFETCH(int, category);
        QFETCH(QStringList, tabs);
        QStringList raw;
        for (const StyleTab tab : StyleTabs::destinations(StyleCategory(category)))
            raw << toString(tab);
        QCOMPARE(raw, tabs);
    }
};

QTEST_GUILESS_MAIN(TestStyleTab)
#include "TestStyleTab.moc"
