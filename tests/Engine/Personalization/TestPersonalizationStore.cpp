/*
 * Checks the store that loads formatting profiles and a default style from user defaults, seeds
 * profiles for installed applications, saves edits and picks the profile for a target. Loading
 * happens in the constructor, so a test first puts values and seeding flags into the defaults and
 * then builds a store over them. Two flags decide the seeding: with neither set the installed
 * applications are seeded, with only the first set the catalog is merged into what is there, and
 * with both set nothing is added. Later tests reopen the defaults with a second store to prove
 * that edits were saved.
 */
#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/PersonalizationSettingsKeys.h"
#include "Engine/Personalization/PersonalizationStore.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

namespace Keys = PersonalizationSettingsKeys;

// Each call makes a new random id, so two profiles built from the same arguments are still
// different to the store.
FormattingProfile profile(
    const char* name, std::optional<QString> bundleID, std::optional<QString> host, bool enabled = true)
{
    return {QUuid::createUuid(), QString::fromLatin1(name), enabled, {bundleID, std::nullopt, host},
        FormattingStyle::standard(), StyleCategory::other};
}

// Stands in for the check of installed applications. It keeps its own copy of the list and
// compares ids with case.
std::function<bool(const QString&)> installed(QStringList ids)
{
    return [ids](const QString& id) { return ids.contains(id); };
}

QStringList names(const std::vector<FormattingProfile>& profiles)
{
    QStringList list;
    for (const FormattingProfile& p : profiles)
        list << p.name;
    return list;
}

} // namespace

// Needed for the profile list to be used as a column of test data.
Q_DECLARE_METATYPE(std::vector<FormattingProfile>)
Q_DECLARE_METATYPE(TargetContext)

class TestPersonalizationStore : public QObject
{
    Q_OBJECT

private:
    // One directory serves all the tests in this class, so they share one defaults path and
    // cleanup() must remove the file between them.
    QTemporaryDir m_dir;
    std::unique_ptr<UserDefaults> m_defaults;

    // Defaults of a user who has been through both seedings, with these profiles stored.
    void seededUser(const std::vector<FormattingProfile>& profiles)
    {
        m_defaults->setBoolean(Keys::seededStarters, true);
        m_defaults->setBoolean(Keys::seededCatalog, true);
        m_defaults->setJson(Keys::profiles, FormattingProfile::encodeList(profiles));
    }

private Q_SLOTS:
    void init() { m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json"))); }
    void cleanup()
    {
        // The defaults object goes before its file does, so nothing has the file in use when it is
        // deleted.
        m_defaults.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("defaults.json")));
    }

    void firstLaunchSeedsInstalledApplications()
    {
        PersonalizationStore store(*m_defaults,
            installed({QStringLiteral("code"), QStringLiteral("slack"), QStringLiteral("jetbrains-idea")}));
        // The result follows the catalog's order, Slack before VS Code, not the order of the
        // installed list. The third installed id gets no profile.
        QCOMPARE(names(store.profiles()), (QStringList {QStringLiteral("Slack"), QStringLiteral("VS Code")}));
        QCOMPARE(store.defaultStyle(), FormattingStyle::standard());
        QVERIFY(m_defaults->boolean(Keys::seededStarters).value);
        QVERIFY(m_defaults->boolean(Keys::seededCatalog).value);
        // What was saved must equal what the store holds, ids included, or the next launch would
        // load different profiles.
        QCOMPARE(
            FormattingProfile::decodeList(m_defaults->json(Keys::profiles).value), std::optional(store.profiles()));
    }

    void laterLaunchSeedsNothing()
    {
        // An empty list with both flags set stands for a user who removed everything; Slack is
        // installed but must not come back.
        seededUser({});
        PersonalizationStore store(*m_defaults, installed({QStringLiteral("slack")}));
        QVERIFY(store.profiles().empty());
    }

    void catalogSeedingAfterStarterSeeding()
    {
        // The id is in capitals to show that the catalog merge ignores case when it looks for an
        // existing profile.
        FormattingProfile oldSlack = profile("My Slack", QStringLiteral("SLACK"), std::nullopt);
        FormattingProfile unknown = profile("Tool", QStringLiteral("org.example.Tool"), std::nullopt);
        // Only the first flag is set, so the store runs the catalog merge over the two profiles
        // already stored.
        m_defaults->setBoolean(Keys::seededStarters, true);
        m_defaults->setJson(Keys::profiles, FormattingProfile::encodeList({oldSlack, unknown}));

        PersonalizationStore store(*m_defaults,
            installed({QStringLiteral("slack"), QStringLiteral("code"), QStringLiteral("org.gnome.Terminal"),
                QStringLiteral("discord")}));
        const auto profiles = store.profiles();
        // Slack is already covered and keeps the user's name for it. VS Code and the terminal are
        // installed but not added here, although a first launch does seed VS Code; only Discord is
        // new.
        QCOMPARE(names(profiles),
            (QStringList {QStringLiteral("My Slack"), QStringLiteral("Tool"), QStringLiteral("Discord")}));
        // The merge also fills in the category of a profile that fits a catalog entry; one that
        // fits none stays "other".
        QVERIFY(profiles[0].category == StyleCategory::work);
        QVERIFY(profiles[1].category == StyleCategory::other);
        QVERIFY(m_defaults->boolean(Keys::seededCatalog).value);
    }

    void categoriesStayOnceCatalogSeeded()
    {
        seededUser({profile("My Slack", QStringLiteral("slack"), std::nullopt)});
        PersonalizationStore store(*m_defaults, installed({}));
        // The id fits the same catalog entry as in the merge test, but with both flags set the
        // category is left as stored.
        QVERIFY(store.profiles()[0].category == StyleCategory::other);
    }

    void hiddenOptionsAreSwitchedOnAtLoad()
    {
        FormattingStyle stored;
        stored.keepEmoji = false;
        stored.tone = FormattingStyle::Tone::casual;
        FormattingProfile legacy = profile("Legacy", QStringLiteral("slack"), std::nullopt);
        legacy.style.removeFillers = false;
        seededUser({legacy});
        m_defaults->setJson(Keys::defaultStyle, stored.toJson());

        PersonalizationStore store(*m_defaults, installed({}));
        // Only the switched-off option changes; the casual tone must survive the correction.
        FormattingStyle expected = stored;
        expected.keepEmoji = true;
        QCOMPARE(store.defaultStyle(), expected);
        // The corrected style is also written back, so the stored copy agrees with the one in
        // memory.
        QCOMPARE(
            FormattingStyle::fromJson(m_defaults->json(Keys::defaultStyle).value.toObject()), std::optional(expected));
        QVERIFY(store.profiles()[0].style.removeFillers);
        QVERIFY(FormattingProfile::decodeList(m_defaults->json(Keys::profiles).value)->front().style.removeFillers);
    }

    void soundStoredValuesAreNotRewritten()
    {
        seededUser({profile("Slack", QStringLiteral("slack"), std::nullopt)});
        m_defaults->setJson(Keys::defaultStyle, FormattingStyle::standard().toJson());
        // The spy is attached after the setup writes and before the store is built, so it counts
        // just what loading writes.
        QSignalSpy writes(m_defaults.get(), &UserDefaults::changed);
        PersonalizationStore store(*m_defaults, installed({QStringLiteral("discord")}));
        QCOMPARE(writes.count(), 0);
    }

    void unreadableValuesReadAsDefaults_data()
    {
        QTest::addColumn<QJsonValue>("profiles");
        QTest::addColumn<QJsonValue>("style");
        // The profile lacks its required fields and the tone is unknown, so both values have the
        // right JSON type but unreadable content.
        QTest::newRow("bad enumeration") << QJsonValue(QJsonArray {QJsonObject {{"name", "x"}}})
                                         << QJsonValue(QJsonObject {{"tone", "formal"}});
        // Here the values are strings that contain JSON text, which must not be parsed as if they
        // were the array and the object.
        QTest::newRow("text, not data") << QJsonValue(QStringLiteral("[]")) << QJsonValue(QStringLiteral("{}"));
    }

    void unreadableValuesReadAsDefaults()
    {
        QFETCH(QJsonValue, profiles);
        QFETCH(QJsonValue, style);
        m_defaults->setBoolean(Keys::seededStarters, true);
        m_defaults->setBoolean(Keys::seededCatalog, true);
        m_defaults->setJson(Keys::profiles, profiles);
        m_defaults->setJson(Keys::defaultStyle, style);
        PersonalizationStore store(*m_defaults, installed({}));
        QVERIFY(store.profiles().empty());
        QCOMPARE(store.defaultStyle(), FormattingStyle::standard());
        QCOMPARE(m_defaults->json(Keys::profiles).value, QJsonValue(QJsonArray {}));
        // The profiles key now holds an empty list, and the value that couldn't be read is kept
        // unchanged under a second key, so it isn't lost.
        QCOMPARE(m_defaults->json(Keys::profiles + QStringLiteral(".corrupt")).value, profiles);
    }

    void unreadableProfilesSurviveSeedingAndEdits_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::newRow("first launch seeds the catalog") << false;
        QTest::newRow("later launch") << true;
    }

    void unreadableProfilesSurviveSeedingAndEdits()
    {
        QFETCH(bool, seeded);
        QJsonArray stored = FormattingProfile::encodeList({profile("Mine", QStringLiteral("slack"), std::nullopt),
            profile("Notes", QStringLiteral("org.example.Notes"), std::nullopt)});
        // Spoils only the id of the second profile, which leaves one readable entry beside one
        // that can't be read.
        QJsonObject broken = stored[1].toObject();
        broken.insert(QStringLiteral("id"), QStringLiteral("not-a-uuid"));
        stored[1] = broken;
        m_defaults->setBoolean(Keys::seededStarters, seeded);
        m_defaults->setBoolean(Keys::seededCatalog, seeded);
        m_defaults->setJson(Keys::profiles, stored);

        LogCapture log;
        PersonalizationStore store(*m_defaults, installed({QStringLiteral("slack"), QStringLiteral("code")}));
        // Both rows expect the readable profile alone: VS Code is installed, yet it isn't added
        // even when the seeding flags are unset.
        QCOMPARE(names(store.profiles()), QStringList {QStringLiteral("Mine")});
        // Only the broken entry is set aside, as a list of one; the readable profile isn't copied
        // there.
        QCOMPARE(m_defaults->json(Keys::profiles + QStringLiteral(".corrupt")).value, QJsonValue(QJsonArray {broken}));
        QVERIFY(log.contains(QStringLiteral("formatting profiles could not be read")));

        store.add(profile("New", QStringLiteral("discord"), std::nullopt));
        // Adding a profile rewrites the main list, and that write must leave the entry set aside
        // as it was.
        QCOMPARE(m_defaults->json(Keys::profiles + QStringLiteral(".corrupt")).value, QJsonValue(QJsonArray {broken}));
        QCOMPARE(names(PersonalizationStore(*m_defaults, installed({})).profiles()), (QStringList {"Mine", "New"}));
    }

    void editsPersist()
    {
        seededUser({});
        const FormattingProfile a = profile("A", QStringLiteral("a"), std::nullopt);
        const FormattingProfile b = profile("B", QStringLiteral("b"), std::nullopt);
        {
            PersonalizationStore store(*m_defaults, installed({}));
            // The list holds the same id twice on purpose. Renaming gives A, B2, A; removing A's
            // id takes out both copies and leaves B2; adding A at the end gives B2, A.
            store.setProfiles({a, b, a});
            FormattingProfile renamed = b;
            renamed.name = QStringLiteral("B2");
            store.update(renamed);
            store.remove(a.id);
            FormattingStyle digits;
            digits.numbersAsDigits = true;
            store.setDefaultStyle(digits);
            store.add(a);
        }
        // The first store is gone by now, so these values can only come from the defaults.
        PersonalizationStore reopened(*m_defaults, installed({}));
        QCOMPARE(names(reopened.profiles()), (QStringList {QStringLiteral("B2"), QStringLiteral("A")}));
        QVERIFY(reopened.defaultStyle().numbersAsDigits);
    }

    void updateOfAnUnknownIdStillWrites()
    {
        seededUser({profile("A", QStringLiteral("a"), std::nullopt)});
        PersonalizationStore store(*m_defaults, installed({}));
        const auto before = store.profiles();
        QSignalSpy writes(m_defaults.get(), &UserDefaults::changed);
        // The new profile has an id the store doesn't hold: nothing is added or changed, but the
        // list is still written once.
        store.update(profile("Z", QStringLiteral("z"), std::nullopt));
        QCOMPARE(store.profiles(), before);
        QCOMPARE(writes.count(), 1);
        QCOMPARE(writes.at(0).at(0).toString(), Keys::profiles);
    }

    void resolve_data()
    {
        QTest::addColumn<std::vector<FormattingProfile>>("profiles");
        QTest::addColumn<TargetContext>("target");
        QTest::addColumn<QString>("winner");
        using P = std::vector<FormattingProfile>;
        const auto none = std::nullopt;
        const QString site = QStringLiteral("www.example.com");
        const TargetContext slack {QStringLiteral("slack"), QStringLiteral("Slack"), none};
        const TargetContext browser {
            QStringLiteral("firefox"), QStringLiteral("Firefox"), QStringLiteral("docs.Example.com")};

        QTest::newRow("desktop id in another case")
            << P {profile("Slack", QStringLiteral("Slack"), none)} << slack << "Slack";
        QTest::newRow("other application") << P {profile("Code", QStringLiteral("code"), none)} << slack << "";
        QTest::newRow("www host fits a subdomain") << P {profile("Site", none, site)} << browser << "Site";
        QTest::newRow("www host fits the domain")
            << P {profile("Site", none, site)} << TargetContext {none, none, QStringLiteral("WWW.example.com ")}
            << "Site";
        // The text ends in example.com, but no dot comes before it, so it is another domain and
        // not a subdomain.
        QTest::newRow("same letters without a dot")
            << P {profile("Site", none, site)} << TargetContext {none, none, QStringLiteral("myexample.com")} << "";
        QTest::newRow("host needs a host") << P {profile("Site", none, site)} << slack << "";
        // An empty host is treated as no condition, so the profile applies even to a target
        // without a host.
        QTest::newRow("empty host imposes nothing") << P {profile("Any", none, QString())} << slack << "Any";
        QTest::newRow("www alone never fits") << P {profile("W", none, QStringLiteral("www."))}
                                              << TargetContext {none, none, QStringLiteral("www.")} << "";
        QTest::newRow("empty id fits a target without one")
            << P {profile("Empty", QString(), none)} << TargetContext {none, QStringLiteral("X"), none} << "Empty";
        // The catch-all comes first in the list and still loses, so the more specific match
        // outranks list order.
        QTest::newRow("application beats catch-all")
            << P {profile("All", none, none), profile("Slack", QStringLiteral("slack"), none)} << slack << "Slack";
        QTest::newRow("catch-all alone") << P {profile("All", none, none)} << slack << "All";
        // Both profiles match by host and rank the same, so list order decides; the longer
        // spelling earns nothing.
        QTest::newRow("first wins a tie")
            << P {profile("One", none, QStringLiteral("example.com")), profile("Two", none, site)} << browser << "One";
        // A host match outranks an application match, again against the list order; the next row
        // puts a match on both above a host alone.
        QTest::newRow("host beats application")
            << P {profile("App", QStringLiteral("firefox"), none), profile("Site", none, site)} << browser << "Site";
        QTest::newRow("both beat host") << P {profile("Site", none, site),
            profile("Both", QStringLiteral("firefox"), site)}
                                        << browser << "Both";
        // The disabled profile would be the better match, but it is passed over and the catch-all
        // takes its place.
        QTest::newRow("disabled never applies")
            << P {profile("Off", QStringLiteral("slack"), none, false), profile("All", none, none)} << slack << "All";
        QTest::newRow("nothing enabled") << P {profile("Off", QStringLiteral("slack"), none, false)} << slack << "";
    }

    void resolve()
    {
        QFETCH(std::vector<FormattingProfile>, profiles);
        QFETCH(TargetContext, target);
        QFETCH(QString, winner);
        // Both seeding flags are set here, so the row's profiles are the only ones in the store.
        seededUser(profiles);
        PersonalizationStore store(*m_defaults, installed({}));
        const auto chosen = store.resolve(target);
        // No match is turned into an empty name, which is how the rows write "no winner".
        QCOMPARE(chosen ? chosen->name : QString(), winner);
    }
};

QTEST_GUILESS_MAIN(TestPersonalizationStore)
#include "TestPersonalizationStore.moc"
