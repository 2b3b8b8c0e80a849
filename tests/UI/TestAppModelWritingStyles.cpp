/*
 * Tests how the application model edits formatting profiles and the default style, and which
 * starters, catalog rows, running applications and icons it offers. Edits go in through the model,
 * and the outcome is compared with base.personalization, so the published list and the stored one
 * have to stay equal. Which applications are installed or running is set on the fixture's
 * applications object, which also counts lookups so that remembered answers can be checked. Signal
 * spies are attached after the setup edits, so their counts cover just the step under test.
 */
#include "UI/AppModelFixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Each call makes a new id, so two profiles for the same application remain distinct. The bundle
// id and the host can each be left out, which gives a profile for an application, for a website,
// or for an application on one website.
FormattingProfile profile(const QString& name, std::optional<QString> bundleID, std::optional<QString> host = {},
    StyleCategory category = StyleCategory::other)
{
    FormattingProfile p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.match.bundleID = std::move(bundleID);
    p.match.host = std::move(host);
    p.category = category;
    return p;
}

// Turns off the two options that the model is expected to force back on. The casual tone is a
// marker: it shows that the rest of the style came through unchanged.
FormattingStyle withoutHiddenOptions()
{
    FormattingStyle style;
    style.keepEmoji = false;
    style.removeFillers = false;
    style.tone = FormattingStyle::Tone::casual;
    return style;
}

// Labels a profile by its bundle id, or by "site:" and the host when it has none. A profile with
// both, such as "code" on "vscode.dev", is therefore listed as "code".
QStringList ids(const std::vector<FormattingProfile>& profiles)
{
    QStringList out;
    for (const FormattingProfile& p : profiles)
        out << p.match.bundleID.value_or(QStringLiteral("site:") + p.match.host.value_or(QString()));
    return out;
}

// Catalog entries supply their own ids. The suggestion test relies on website ids having the same
// "site:" prefix as above.
QStringList ids(const std::vector<AppCatalog::Entry>& entries)
{
    QStringList out;
    for (const AppCatalog::Entry& entry : entries)
        out << entry.id();
    return out;
}

} // namespace

class TestAppModelWritingStyles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AppModelFixture> m_f;

private Q_SLOTS:
    void init() { m_f = std::make_unique<AppModelFixture>(); }
    void cleanup() { m_f.reset(); }

    // Stored styles always keep emoji and filler removal on.
    void storedStylesKeepTheHiddenOptions()
    {
        AppModel& model = m_f->makeModel();
        model.setDefaultStyle(withoutHiddenOptions());
        QVERIFY(model.defaultStyle().keepEmoji && model.defaultStyle().removeFillers);
        QVERIFY(model.defaultStyle().tone == FormattingStyle::Tone::casual);
        // The corrected style must be what is stored, not just what the model reports.
        QCOMPARE(m_f->base.personalization.defaultStyle(), model.defaultStyle());

        FormattingProfile slack = profile(QStringLiteral("Slack"), QStringLiteral("slack"));
        // The options are switched off on the profile before it is added, so the correction has to
        // happen while adding.
        slack.style = withoutHiddenOptions();
        model.addProfile(slack);
        QCOMPARE(model.profiles(), m_f->base.personalization.profiles());
        QCOMPARE(model.profiles().size(), std::size_t(1));
        QVERIFY(model.profiles().front().style.keepEmoji);
        QVERIFY(model.profiles().front().style.removeFillers);
    }

    void editsOfOneProfile()
    {
        AppModel& model = m_f->makeModel();
        model.addProfile(profile(QStringLiteral("Slack"), QStringLiteral("slack")));
        // The id is read from the published list, and the spy comes after the add, so the count of
        // 2 below is one signal for each edit.
        const QUuid id = model.profiles().front().id;
        QSignalSpy spy(&model, &AppModel::profilesChanged);

        model.setProfileEnabled(id, false);
        model.setProfileCategory(id, StyleCategory::work);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(model.profiles().front().isEnabled, false);
        QVERIFY(model.profiles().front().category == StyleCategory::work);
        QCOMPARE(m_f->base.personalization.profiles(), model.profiles());

        // The same value again is still stored and published.
        model.setProfileEnabled(id, false);
        // This differs from updateStyles, which publishes nothing when no style has changed.
        QCOMPARE(spy.count(), 3);
    }

    void editsOfAnUnknownProfileDoNothing()
    {
        AppModel& model = m_f->makeModel();
        model.addProfile(profile(QStringLiteral("Slack"), QStringLiteral("slack")));
        QSignalSpy published(&model, &AppModel::profilesChanged);
        // Watches the settings underneath the store, so a zero here means that nothing was saved,
        // beyond nothing being published.
        QSignalSpy written(&m_f->base.defaults, &UserDefaults::changed);
        // A fresh id matches no existing profile.
        model.setProfileEnabled(QUuid::createUuid(), false);
        model.setProfileCategory(QUuid::createUuid(), StyleCategory::code);
        QCOMPARE(published.count(), 0);
        QCOMPARE(written.count(), 0);
    }

    // A card or a switch applied to one shelf; the store is written only when a style changed.
    void updateStyles_data()
    {
        // change is an index into the changes array of updateStyles, so the numbers here and the
        // order there must be kept in step. The last three columns describe the terminal profile
        // afterwards; it starts with digits off, symbols on and code mode off.
        QTest::addColumn<int>("change");
        QTest::addColumn<StyleCategory>("category");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("numbersAsDigits");
        QTest::addColumn<bool>("spokenSymbols");
        QTest::addColumn<bool>("codeMode");
        // 0: a card with code mode; 1: a card without; 2: symbols on; 3: digits off; 4: symbols off;
        // 5: digits on; 6: a change that changes nothing.
        QTest::newRow("code card") << 0 << StyleCategory::code << true << true << true << true;
        // This card sets capitalization and code mode only, so digits and symbols keep their
        // starting values, off and on.
        QTest::newRow("plain card") << 1 << StyleCategory::code << true << false << true << false;
        QTest::newRow("spoken symbols on") << 2 << StyleCategory::code << true << true << true << false;
        QTest::newRow("digits off") << 3 << StyleCategory::code << true << false << false << false;
        QTest::newRow("spoken symbols off") << 4 << StyleCategory::code << true << false << false << false;
        QTest::newRow("digits on") << 5 << StyleCategory::code << true << true << true << false;
        QTest::newRow("nothing changes") << 6 << StyleCategory::code << false << false << true << false;
        // Change 0 would turn code mode on, but no profile sits on the social shelf. The terminal
        // profile keeps its starting values and nothing is written.
        QTest::newRow("shelf without profiles") << 0 << StyleCategory::social << false << false << true << false;
    }

    // Puts one profile on the code shelf and one on the work shelf, applies the change to the
    // row's shelf, and then looks at both profiles and at the number of writes.
    void updateStyles()
    {
        QFETCH(int, change);
        QFETCH(StyleCategory, category);
        QFETCH(bool, written);
        QFETCH(bool, numbersAsDigits);
        QFETCH(bool, spokenSymbols);
        QFETCH(bool, codeMode);
        AppModel& model = m_f->makeModel();
        // Symbols on without digits: the switches' rules decide what follows.
        FormattingProfile code
            = profile(QStringLiteral("Terminal"), QStringLiteral("org.gnome.Terminal"), {}, StyleCategory::code);
        code.style.spokenSymbols = true;
        model.addProfile(code);
        FormattingProfile chat = profile(QStringLiteral("Slack"), QStringLiteral("slack"), {}, StyleCategory::work);
        model.addProfile(chat);
        // A copy taken before the update, so the later comparison is with the old value. It is
        // read back from the model so that it includes the options forced on during the add.
        const FormattingStyle chatStyle = model.profiles().back().style;

        QSignalSpy published(&model, &AppModel::profilesChanged);
        QSignalSpy writes(&m_f->base.defaults, &UserDefaults::changed);
        // Each lambda has its own type; std::function gives them a common one so that the row can
        // pick by index.
        const std::function<void(FormattingStyle&)> changes[] = {
            [](FormattingStyle& s) {
                s.capitalization = FormattingStyle::Capitalization::asSpoken;
                s.codeMode = true;
                s.numbersAsDigits = true;
                s.spokenSymbols = true;
            },
            [](FormattingStyle& s) {
                s.capitalization = FormattingStyle::Capitalization::lowercase;
                s.codeMode = false;
            },
            [](FormattingStyle& s) {
                // Symbols were on already, so only digits really change here, from off to on. That
                // is enough to count as a changed style and cause a write.
                s.spokenSymbols = true;
                s.numbersAsDigits = true;
            },
            [](FormattingStyle& s) {
                // Digits off takes symbols with it, whereas the next entry clears symbols and
                // leaves digits as they were.
                s.numbersAsDigits = false;
                s.spokenSymbols = false;
            },
            [](FormattingStyle& s) { s.spokenSymbols = false; },
            [](FormattingStyle& s) { s.numbersAsDigits = true; },
            [](FormattingStyle&) {},
        };
        model.updateStyles(category, changes[change]);

        QCOMPARE(published.count(), written ? 1 : 0);
        QCOMPARE(writes.count(), written ? 1 : 0);
        // Profiles keep the order in which they were added: the terminal profile is at the front
        // and the chat profile at the back.
        const FormattingStyle& result = model.profiles().front().style;
        QCOMPARE(result.numbersAsDigits, numbersAsDigits);
        QCOMPARE(result.spokenSymbols, spokenSymbols);
        QCOMPARE(result.codeMode, codeMode);
        QVERIFY(result.keepEmoji && result.removeFillers);
        // Other shelves are left alone.
        QCOMPARE(model.profiles().back().style, chatStyle);
        QCOMPARE(m_f->base.personalization.profiles(), model.profiles());
    }

    void missingStarters()
    {
        // Starters are expected only for the applications named here.
        m_f->applications.installed = {QStringLiteral("slack"), QStringLiteral("code"), QStringLiteral("cursor")};
        AppModel& model = m_f->makeModel();
        QCOMPARE(ids(model.missingStarterProfiles()),
            (QStringList {QStringLiteral("slack"), QStringLiteral("code"), QStringLiteral("cursor")}));

        // A disabled profile counts; one that also names a host does not.
        FormattingProfile slack = profile(QStringLiteral("Slack"), QStringLiteral("Slack"));
        slack.isEnabled = false;
        // The bundle id is spelled "Slack" with a capital and still has to cover the "slack"
        // starter, so the comparison ignores letter case.
        model.addProfile(slack);
        // The added host narrows this profile to one website, so the starter for "code" as a whole
        // is still missing.
        model.addProfile(profile(QStringLiteral("VS Code web"), QStringLiteral("code"), QStringLiteral("vscode.dev")));
        QCOMPARE(ids(model.missingStarterProfiles()), (QStringList {QStringLiteral("code"), QStringLiteral("cursor")}));
        // Every call builds the starters with new ids, so results of two calls cannot be matched
        // by id.
        QVERIFY(model.missingStarterProfiles().front().id != model.missingStarterProfiles().front().id);

        model.addStarterPresets();
        QVERIFY(model.missingStarterProfiles().empty());
        // Two profiles were added by hand, and the starters for "code" and "cursor" bring the
        // total to 4.
        QCOMPARE(model.profiles().size(), std::size_t(4));
        QCOMPARE(m_f->base.personalization.profiles(), model.profiles());

        // Attached after the first call, so it shows that adding presets with none missing
        // publishes nothing.
        QSignalSpy published(&model, &AppModel::profilesChanged);
        model.addStarterPresets();
        QCOMPARE(published.count(), 0);
        // Each application was asked about once.
        QCOMPARE(m_f->applications.installedLookups.value(QStringLiteral("slack")), 1);
    }

    // Takes the suggestions before and after adding two profiles. Applications appear only when
    // installed, websites regardless of that, and anything already covered by a profile drops out.
    void catalogSuggestions()
    {
        m_f->applications.installed = {QStringLiteral("slack")};
        AppModel& model = m_f->makeModel();
        const QStringList all = ids(model.catalogSuggestions());
        QVERIFY(all.contains(QStringLiteral("slack")));
        QVERIFY(!all.contains(QStringLiteral("code")));
        const auto sites = std::count_if(
            all.begin(), all.end(), [](const QString& id) { return id.startsWith(QLatin1String("site:")); });
        // QCOMPARE needs the same type on both sides, hence the casts.
        QCOMPARE(qsizetype(sites), qsizetype(AppCatalog::sites().size()));

        // A website profile hides its row whatever the letter case.
        const QString host = *AppCatalog::sites().front().match.host;
        model.addProfile(profile(QStringLiteral("Site"), std::nullopt, host.toUpper()));
        model.addProfile(profile(QStringLiteral("Slack"), QStringLiteral("slack")));
        const QStringList rest = ids(model.catalogSuggestions());
        QVERIFY(!rest.contains(QStringLiteral("slack")));
        QVERIFY(!rest.contains(QStringLiteral("site:") + host));
        // Exactly two rows may vanish, one website and one application; a larger drop would mean
        // that a profile hides rows it does not cover.
        QCOMPARE(rest.size(), all.size() - 2);
    }

    // Eight running entries are reduced to four choices. The ones left out are the application
    // itself, the entry without an id, the panel whose last field is false, and the second
    // "b.app".
    void runningAppChoices()
    {
        using R = DesktopApplications::Running;
        // This id is also in the running list, so the application must recognise and skip itself.
        m_f->applications.ownId = QStringLiteral("app.mirvane.Mirvane");
        m_f->applications.running = {
            R {QStringLiteral("org.gnome.Nautilus"), QStringLiteral("Files"), true},
            R {QStringLiteral("app.mirvane.Mirvane"), QStringLiteral("mirvane"), true},
            R {QStringLiteral("b.app"), QStringLiteral("Beta"), true},
            R {std::nullopt, QStringLiteral("No id"), true},
            R {QStringLiteral("panel"), QStringLiteral("Panel"), false},
            R {QStringLiteral("a.app"), QStringLiteral("alpha"), true},
            R {QStringLiteral("b.app"), QStringLiteral("Beta again"), true},
            R {QStringLiteral("unnamed.app"), std::nullopt, true},
        };
        AppModel& model = m_f->makeModel();
        const QList<AppModel::RunningApp> choices = model.runningAppChoices();
        QStringList names;
        for (const AppModel::RunningApp& app : choices)
            names << app.name;
        // The order ignores letter case, since "alpha" would otherwise sort after "Files". An
        // entry without a name is shown by its id, and of the two "b.app" entries the first one's
        // name is kept.
        QCOMPARE(names,
            (QStringList {QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("Files"),
                QStringLiteral("unnamed.app")}));
    }

    // Both kinds of answer are remembered, a found icon and a missing one, so each id costs a
    // single lookup.
    void iconsAreLookedUpOnce()
    {
        m_f->applications.installed = {QStringLiteral("slack")};
        AppModel& model = m_f->makeModel();
        QVERIFY(!model.appIcon(QStringLiteral("slack")).isNull());
        QVERIFY(model.appIcon(QStringLiteral("code")).isNull());
        // Installing later does not change a remembered answer.
        m_f->applications.installed.insert(QStringLiteral("code"));
        QVERIFY(model.appIcon(QStringLiteral("code")).isNull());
        QVERIFY(!model.appIcon(QStringLiteral("slack")).isNull());
        // "code" was asked for twice and came back null both times, yet was looked up once. A null
        // icon therefore has to be stored as an answer and not taken for a missing entry.
        QCOMPARE(m_f->applications.iconLookups.value(QStringLiteral("code")), 1);
        QCOMPARE(m_f->applications.iconLookups.value(QStringLiteral("slack")), 1);
    }
};

QTEST_GUILESS_MAIN(TestAppModelWritingStyles)
#include "TestAppModelWritingStyles.moc"
