/*
 * Checks the built-in table of applications and web sites, and the formatting profiles made from
 * it. The table tests fix its size, order and unique ids, and the recipe test fixes the styles
 * that entries can share. Matching turns a profile's target into a table entry, and seeding turns
 * the entries of installed applications into new profiles through a caller's predicate.
 */
#include "Engine/Personalization/AppCatalog.h"

#include <QSet>
#include <QTest>

class TestAppCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tables()
    {
        QCOMPARE(AppCatalog::apps().size(), size_t(32));
        QCOMPARE(AppCatalog::sites().size(), size_t(17));
        const auto& entries = AppCatalog::entries();
        // Applications come first and sites after them, 32 + 17 = 49, so index 32 is the first
        // site.
        QCOMPARE(entries.size(), size_t(49));
        QCOMPARE(entries[32].name, QStringLiteral("Gmail"));
        QSet<QString> ids;
        for (const AppCatalog::Entry& entry : entries) {
            QVERIFY2(entry.category != StyleCategory::other, qPrintable(entry.name));
            // Comparing the two flags with != demands exactly one of them: an entry names an
            // application or a host, never both and never neither.
            QVERIFY2(entry.match.bundleID.has_value() != entry.match.host.has_value(), qPrintable(entry.name));
            ids.insert(entry.id());
        }
        // The set drops duplicates, so a size of 49 proves that no two entries share an id.
        QCOMPARE(ids.size(), 49);
        for (const QString& legacy : AppCatalog::legacyTargets())
            QVERIFY(AppCatalog::entry({legacy, std::nullopt, std::nullopt}));
    }

    // Each recipe is rebuilt from a default style by setting only the fields that differ, so a
    // change to a default or to a recipe shows up here.
    void recipes()
    {
        FormattingStyle chat;
        chat.punctuation = FormattingStyle::Punctuation::minimal;
        QCOMPARE(AppCatalog::Recipe::chat(), chat);
        FormattingStyle write;
        write.spokenCommands = true;
        QCOMPARE(AppCatalog::Recipe::write(), write);
        FormattingStyle prompt;
        prompt.numbersAsDigits = true;
        QCOMPARE(AppCatalog::Recipe::prompt(), prompt);
        FormattingStyle lowercase = chat;
        lowercase.capitalization = FormattingStyle::Capitalization::lowercase;
        QCOMPARE(AppCatalog::Recipe::lowercase(), lowercase);
        // Code starts from the chat recipe and so keeps its minimal punctuation.
        FormattingStyle code = chat;
        code.capitalization = FormattingStyle::Capitalization::asSpoken;
        code.codeMode = code.numbersAsDigits = code.spokenSymbols = true;
        QCOMPARE(AppCatalog::Recipe::code(), code);
    }

    void entryMatching_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("found");
        QTest::newRow("id in capitals") << "ORG.GNOME.EVOLUTION"
                                        << ""
                                        << "org.gnome.Evolution";
        // Both halves fit some entry on their own, but a match that carries an id and a host finds
        // nothing.
        QTest::newRow("id with a host") << "org.gnome.Evolution"
                                        << "mail.google.com"
                                        << "";
        QTest::newRow("slack web") << ""
                                   << "app.slack.com"
                                   << "site:app.slack.com";
        QTest::newRow("host in capitals") << ""
                                          << "APP.Slack.com"
                                          << "site:app.slack.com";
        QTest::newRow("host with www") << ""
                                       << "www.github.com"
                                       << "";
        QTest::newRow("host with spaces") << ""
                                          << " github.com"
                                          << "";
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "";
    }

    void entryMatching()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, host);
        QFETCH(QString, found);
        FormattingProfile::Match match;
        if (!bundleID.isEmpty())
            match.bundleID = bundleID;
        if (!host.isEmpty())
            match.host = host;
        // Set on every row to show that the application name plays no part in the lookup.
        match.appName = QStringLiteral("ignored");
        const auto entry = AppCatalog::entry(match);
        QCOMPARE(entry ? entry->id() : QString(), found);
    }

    void slackRows()
    {
        const auto app = AppCatalog::entry({QStringLiteral("slack"), std::nullopt, std::nullopt});
        QCOMPARE(app->id(), QStringLiteral("slack"));
        QCOMPARE(app->match.appName, std::optional(QStringLiteral("Slack")));
        QCOMPARE(app->style, AppCatalog::Recipe::chat());
        QCOMPARE(AppCatalog::sites()[3].id(), QStringLiteral("site:app.slack.com"));
    }

    void seeding()
    {
        const auto all = AppCatalog::seedProfiles([](const QString&) { return true; });
        // Even with everything installed only 24 of the 32 applications are seeded; the others are
        // in the table for lookup.
        QCOMPARE(all.size(), size_t(24));
        QCOMPARE(all.front().name, QStringLiteral("Slack"));
        QCOMPARE(all.back().name, QStringLiteral("Things"));
        // The row index only moves forward, so the walk finds each profile's entry only if
        // profiles come in table order. Entries that don't seed are stepped over.
        size_t row = 0;
        for (const FormattingProfile& profile : all) {
            while (AppCatalog::apps()[row].name != profile.name)
                ++row;
            const AppCatalog::Entry& entry = AppCatalog::apps()[row];
            QVERIFY(entry.seeds);
            QVERIFY(profile.isEnabled);
            QCOMPARE(profile.match, entry.match);
            QCOMPARE(profile.style, entry.style);
            QVERIFY(profile.category == entry.category);
        }
        // A second seeding gives the same application a new id, so profiles from separate runs
        // can't be paired by id.
        QVERIFY(AppCatalog::seedProfiles([](const QString&) { return true; }).front().id != all.front().id);
        QVERIFY(AppCatalog::seedProfiles([](const QString&) { return false; }).empty());

        QStringList asked;
        // The predicate would accept "Zoom" too, but seeding never asks about it, so VS Code is
        // the only profile.
        const auto some = AppCatalog::seedProfiles([&asked](const QString& id) {
            asked << id;
            return id == QLatin1String("code") || id == QLatin1String("Zoom");
        });
        QCOMPARE(some.size(), size_t(1));
        QCOMPARE(some.front().name, QStringLiteral("VS Code"));
        QVERIFY(!asked.contains(QStringLiteral("Zoom")));
    }
};

QTEST_GUILESS_MAIN(TestAppCatalog)
#include "TestAppCatalog.moc"
