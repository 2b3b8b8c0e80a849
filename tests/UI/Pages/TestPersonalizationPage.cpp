/*
 * Checks the page where writing styles are chosen per kind of application, with its tabs, style
 * cards, switches, application chips and popovers. Each test builds a Rig, which holds a real
 * model and page over a fixture; profiles go in through the model and clicks through the page.
 * Results are read back from three places: the page, the model and the engine's personalization
 * store, which is the one that dictation uses. A tab exists only while some profile belongs to it,
 * apart from the one for everywhere, so tests add a profile before they select its tab. One test
 * follows a chosen style all the way to the formatter.
 */
#include "UI/Pages/Styles/AddStylePicker.h"
#include "UI/Pages/Styles/AppChip.h"
#include "UI/Pages/Styles/AppChipActions.h"
#include "UI/Pages/Styles/OverflowChipList.h"
#include "UI/Pages/Styles/PersonalizationPage.h"
#include "UI/Pages/Styles/StyleCardView.h"

#include "Engine/Personalization/AppCatalog.h"
#include "Engine/Personalization/PersonalizationSettingsKeys.h"
#include "UI/AppModelFixture.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/PagePopover.h"
#include "UI/Pages/PageShots.h"
#include "UI/Pages/PlainField.h"
#include "UI/Pages/Styles/FaviconLoader.h"
#include "UI/Theme/Theme.h"
#include "support/Legibility.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(StyleTab)

namespace {

using Extra = StyleSelection::Extra;

// Makes a profile with a new id on each call. By default it has the standard style, is switched on
// and is tied to neither an application nor a website. The middle field of the match is always
// left empty.
FormattingProfile profile(const QString& name, StyleCategory category,
    const FormattingStyle& style = FormattingStyle::standard(), std::optional<QString> bundleID = {},
    std::optional<QString> host = {}, bool enabled = true)
{
    return FormattingProfile {QUuid::createUuid(), name, enabled, {bundleID, std::nullopt, host}, style, category};
}

// Takes the style by value, so the preset passed in stays as it is and the caller gets a changed
// copy.
FormattingStyle with(FormattingStyle style, const std::function<void(FormattingStyle&)>& change)
{
    change(style);
    return style;
}

// The order of the members matters: they are built from top to bottom, each from those above it,
// and destroyed in reverse. The page comes last because it uses both the model and the favicon
// loader, and so it is the first to go.
struct Rig
{
    // The model remembers which applications are installed once asked: they are set first.
    explicit Rig(QSet<QString> installed = {})
        : installedApplications(std::move(installed))
    {
        page.resize(1100, 900);
    }
    // A destructor's body runs before any member is destroyed, so background tasks are stopped
    // while the loader, the HTTP client and the page still exist.
    ~Rig() { fixture.base.tasks.shutdown(); }

    QStringList cardIds() const
    {
        QStringList ids;
        for (const StyleCardView* card : page.cards())
            ids << card->card().id;
        return ids;
    }
    // An empty result is a valid answer and not a failure: no card is selected when the profiles
    // of a tab have different styles.
    QString selectedCard() const
    {
        for (const StyleCardView* card : page.cards()) {
            if (card->isSelected())
                return card->card().id;
        }
        return {};
    }
    // Returns null for an id that the current tab does not offer. The cards depend on the tab, so
    // select the tab before asking.
    StyleCardView* card(const QString& id) const
    {
        for (StyleCardView* card : page.cards()) {
            if (card->card().id == id)
                return card;
        }
        return nullptr;
    }
    // Reads the engine's store and not the page, so tests see what was really written. The styles
    // come as copies in the order of the profiles, switched-off ones included.
    std::vector<FormattingStyle> storedStyles(StyleCategory category) const
    {
        std::vector<FormattingStyle> styles;
        for (const FormattingProfile& p : fixture.base.personalization.profiles()) {
            if (p.category == category)
                styles.push_back(p.style);
        }
        return styles;
    }

    QSet<QString> installedApplications;
    AppModelFixture fixture;
    // A lambda called on the spot, so that the installed applications are in the fixture before
    // makeModel() runs. Setting them in the constructor's body would be too late, since the model
    // and the page exist by then.
    AppModel& model = [this]() -> AppModel& {
        fixture.applications.installed = installedApplications;
        return fixture.makeModel();
    }();
    CurlHttpClient http;
    // No address to try: every site keeps its globe.
    FaviconLoader favicons {{http, fixture.base.tasks, fixture.base.main, fixture.dir.filePath(QStringLiteral("icons")),
        [](const QString&) { return QList<QUrl> {}; }}};
    PersonalizationPage page {model, favicons};
};

} // namespace

// There is no init() or cleanup(): each test has a Rig of its own. Only the application-wide
// appearance could pass from one test to the next, and the test that changes it sets it back.
class TestPersonalizationPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tabsFollowTheProfiles();
    void theClusterShowsSixChipsThenACount_data();
    void theClusterShowsSixChipsThenACount();
    void pickingACardWritesOnlyWhenItChangesAStyle();
    void theDefaultStyleIsWrittenOnlyWhenItChanges();
    void badgesAndSwitchStates();
    void extraSwitchesPullEachOtherAlong_data();
    void extraSwitchesPullEachOtherAlong();
    void theCodeCardBringsDigitsAndSymbolsAndKeepsThem();
    void websiteMatchingIsStored();
    void chipPictureAndHelp_data();
    void chipPictureAndHelp();
    void chipActionsMoveSwitchAndRemove();
    void theChipMenuIsDrawnInThePagesAppearance_data();
    void theChipMenuIsDrawnInThePagesAppearance();
    void thePopoversOutlineIsInsideTheShapeOfAWindowWithoutACompositor();
    void theOverflowListOpensTheActionsOfTheOneChosen();
    void pickerSuggestions();
    void pickingFromThePickerAddsAndSelectsTheTab();
    void aStyleChosenForAnApplicationFormatsTheNextDictationIntoIt();
    void screenshots();
};

void TestPersonalizationPage::tabsFollowTheProfiles()
{
    Rig rig;
    rig.page.show();
    // With no profiles only the general tab is left. It stands for no group of applications, so it
    // has no chips and no chip for adding one.
    QCOMPARE(rig.page.shownTabs(), std::vector<StyleTab> {StyleTab::everywhere});
    QVERIFY(rig.page.tab() == StyleTab::everywhere);
    QVERIFY(rig.page.chips().isEmpty());
    QVERIFY(!rig.page.addChip());

    // This profile is switched off, yet it must bring up its tab like any other; otherwise there
    // would be no place to switch it on again.
    const FormattingProfile chat = profile(
        QStringLiteral("Chat"), StyleCategory::social, FormattingStyle::standard(), std::nullopt, std::nullopt, false);
    rig.model.addProfile(chat);
    rig.model.addProfile(profile(QStringLiteral("Docs"), StyleCategory::work));
    // Tabs keep a fixed order with the general one last, and a category without profiles gets
    // none.
    QCOMPARE(rig.page.shownTabs(), (std::vector<StyleTab> {StyleTab::messages, StyleTab::work, StyleTab::everywhere}));
    rig.page.selectTab(StyleTab::messages);
    QCOMPARE(rig.page.chips().size(), 1);
    QVERIFY(rig.page.addChip());

    // The last profile of the selected tab goes: the selection falls to the first tab left.
    rig.model.removeProfile(chat.id);
    // The profile was removed through the model and not through the page, so the page must notice
    // by itself that its selected tab is gone.
    QVERIFY(rig.page.tab() == StyleTab::work);
    QCOMPARE(rig.page.bannerTitle(), QStringLiteral("This style applies where you work"));
}

void TestPersonalizationPage::theClusterShowsSixChipsThenACount_data()
{
    QTest::addColumn<int>("profiles");
    QTest::addColumn<int>("chips");
    QTest::addColumn<QString>("tile");

    // Six is the boundary: they all fit, so there is no tile. From seven on six chips stay and the
    // tile counts the rest, for example 9 - 6 = 3.
    QTest::newRow("six") << 6 << 6 << "";
    QTest::newRow("seven") << 7 << 6 << "+1";
    QTest::newRow("nine") << 9 << 6 << "+3";
}

void TestPersonalizationPage::theClusterShowsSixChipsThenACount()
{
    QFETCH(int, profiles);
    QFETCH(int, chips);
    QFETCH(QString, tile);
    Rig rig;
    for (int i = 1; i <= profiles; ++i)
        rig.model.addProfile(profile(QStringLiteral("App %1").arg(i), StyleCategory::work));
    rig.page.selectTab(StyleTab::work);
    QCOMPARE(rig.page.chips().size(), chips);
    // The tile must be missing altogether, and not just empty, when nothing is left over.
    QCOMPARE(rig.page.overflowTile() != nullptr, !tile.isEmpty());
    if (!tile.isEmpty()) {
        QCOMPARE(rig.page.overflowTile()->text(), tile);
        // Names count from 1, so "App 7" is the first one without a chip; the tile's help starts
        // with it.
        QVERIFY(rig.page.overflowTile()->toolTip().startsWith(QStringLiteral("App 7")));
    }
}

void TestPersonalizationPage::pickingACardWritesOnlyWhenItChangesAStyle()
{
    Rig rig;
    rig.model.addProfile(profile(QStringLiteral("Chat"), StyleCategory::social, AppCatalog::Recipe::chat()));
    rig.model.addProfile(profile(
        QStringLiteral("Talk"), StyleCategory::social, AppCatalog::Recipe::chat(), std::nullopt, std::nullopt, false));
    rig.model.addProfile(profile(QStringLiteral("Docs"), StyleCategory::work));
    rig.page.selectTab(StyleTab::messages);
    QCOMPARE(rig.cardIds(),
        (QStringList {QStringLiteral("formal"), QStringLiteral("casual"), QStringLiteral("veryCasual")}));
    // Both chat profiles have the same style, so one card can stand for the tab, although one of
    // them is switched off.
    QCOMPARE(rig.selectedCard(), QStringLiteral("casual"));

    // The spy starts after the profiles were added, so their own signals are not counted.
    QSignalSpy published(&rig.model, &AppModel::profilesChanged);
    rig.card(QStringLiteral("casual"))->click();
    // Clicking the card that is already selected must neither write nor publish anything.
    QCOMPARE(published.count(), 0);

    rig.card(QStringLiteral("veryCasual"))->click();
    // Two profiles change but one signal comes: the whole tab is written in one go. Writing them
    // one by one would let listeners see a half-changed tab.
    QCOMPARE(published.count(), 1);
    for (const FormattingStyle& style : rig.storedStyles(StyleCategory::social)) {
        QVERIFY(style.capitalization == FormattingStyle::Capitalization::lowercase);
        QVERIFY(style.keepEmoji && style.removeFillers);
    }
    // A card reaches only the category of its tab; the work profile keeps its style.
    QVERIFY(rig.storedStyles(StyleCategory::work).front() == FormattingStyle::standard());
    QCOMPARE(rig.selectedCard(), QStringLiteral("veryCasual"));
}

void TestPersonalizationPage::theDefaultStyleIsWrittenOnlyWhenItChanges()
{
    Rig rig;
    QVERIFY(rig.page.tab() == StyleTab::everywhere);
    QCOMPARE(rig.selectedCard(), QStringLiteral("formal"));
    QSignalSpy published(&rig.model, &AppModel::defaultStyleChanged);
    rig.card(QStringLiteral("formal"))->click();
    // The same rule holds for a switch: code mode is already off in the default style, so setting
    // it to off is no change.
    rig.page.setExtra(Extra::codeMode, false);
    QCOMPARE(published.count(), 0);
    // On the general tab a card writes the default style and touches no profile, hence the other
    // signal being watched here.
    rig.card(QStringLiteral("casual"))->click();
    QCOMPARE(published.count(), 1);
    QVERIFY(rig.fixture.base.personalization.defaultStyle().punctuation == FormattingStyle::Punctuation::minimal);
}

void TestPersonalizationPage::badgesAndSwitchStates()
{
    Rig rig;
    // Differs from the plain chat recipe in a single switch, which is what the first half of this
    // test depends on.
    const FormattingStyle digits
        = with(AppCatalog::Recipe::chat(), [](FormattingStyle& s) { s.numbersAsDigits = true; });
    rig.model.addProfile(profile(QStringLiteral("A"), StyleCategory::social, digits));
    rig.model.addProfile(profile(QStringLiteral("B"), StyleCategory::social, AppCatalog::Recipe::chat()));
    rig.page.selectTab(StyleTab::messages);
    // Differing only in a switch: not mixed, the card stands, the switch shows off.
    QCOMPARE(rig.page.fineTuneBadge(), QString());
    QCOMPARE(rig.selectedCard(), QStringLiteral("casual"));
    // A switch shows on only if every profile of the tab has it on. Profile A has digits and B has
    // not, so it is off and is not counted.
    QVERIFY(!rig.page.extraSwitch(Extra::numbersAsDigits)->isChecked());
    QCOMPARE(rig.page.fineTuneCounter(), QStringLiteral("0 of 4 on"));
    // Writes to both profiles. A had it already and B gets it, so now they agree and the counter
    // goes from 0 to 1.
    rig.page.setExtra(Extra::numbersAsDigits, true);
    QVERIFY(rig.page.extraSwitch(Extra::numbersAsDigits)->isChecked());
    QCOMPARE(rig.page.fineTuneCounter(), QStringLiteral("1 of 4 on"));

    // The standard style differs from the chat recipe in more than the switches, so now the tab is
    // mixed and no card can stand for it.
    rig.model.addProfile(profile(QStringLiteral("C"), StyleCategory::social));
    QCOMPARE(rig.page.fineTuneBadge(), QStringLiteral("Mixed"));
    QCOMPARE(rig.selectedCard(), QString());
    // Choosing a card is the way out of a mixed tab: all three profiles get its style and the
    // badge goes.
    rig.card(QStringLiteral("formal"))->click();
    QCOMPARE(rig.page.fineTuneBadge(), QString());
    QCOMPARE(rig.selectedCard(), QStringLiteral("formal"));

    rig.page.selectTab(StyleTab::everywhere);
    rig.model.setDefaultStyle(AppCatalog::Recipe::code());
    // The default is a single style and so can never be mixed; with the code recipe on this tab
    // the badge reads "Custom" instead.
    QCOMPARE(rig.page.fineTuneBadge(), QStringLiteral("Custom"));
}

void TestPersonalizationPage::extraSwitchesPullEachOtherAlong_data()
{
    QTest::addColumn<bool>("digitsBefore");
    QTest::addColumn<bool>("symbolsBefore");
    // The switch travels as an int, so the enum needs no registration with Qt's meta types; the
    // test casts it back.
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("digitsAfter");
    QTest::addColumn<bool>("symbolsAfter");

    // Spoken symbols need digits. Turning symbols on therefore turns digits on too, and turning
    // digits off takes symbols along. The last two rows show that the opposite moves stay alone,
    // so symbols without digits never comes out.
    QTest::newRow("symbols on brings digits") << false << false << int(Extra::spokenSymbols) << true << true << true;
    QTest::newRow("digits off takes symbols") << true << true << int(Extra::numbersAsDigits) << false << false << false;
    QTest::newRow("digits on alone") << false << false << int(Extra::numbersAsDigits) << true << true << false;
    QTest::newRow("symbols off alone") << true << true << int(Extra::spokenSymbols) << false << true << false;
}

void TestPersonalizationPage::extraSwitchesPullEachOtherAlong()
{
    QFETCH(bool, digitsBefore);
    QFETCH(bool, symbolsBefore);
    QFETCH(int, flag);
    QFETCH(bool, on);
    QFETCH(bool, digitsAfter);
    QFETCH(bool, symbolsAfter);
    Rig rig;
    rig.model.addProfile(
        profile(QStringLiteral("Docs"), StyleCategory::work, with(FormattingStyle::standard(), [&](FormattingStyle& s) {
            s.numbersAsDigits = digitsBefore;
            s.spokenSymbols = symbolsBefore;
        })));
    rig.page.selectTab(StyleTab::work);
    // The switches belong to the fine-tuning section, so it is opened before one of them is
    // clicked.
    rig.page.setFineTuneExpanded(true);
    rig.page.extraSwitch(Extra(flag))->click();
    QCOMPARE(rig.page.extraSwitch(Extra(flag))->isChecked(), on);
    // The stored style is checked as well as the switch, because the second flag changes without
    // having been clicked.
    const FormattingStyle stored = rig.storedStyles(StyleCategory::work).front();
    QCOMPARE(stored.numbersAsDigits, digitsAfter);
    QCOMPARE(stored.spokenSymbols, symbolsAfter);
}

void TestPersonalizationPage::theCodeCardBringsDigitsAndSymbolsAndKeepsThem()
{
    Rig rig;
    rig.model.addProfile(profile(QStringLiteral("Editor"), StyleCategory::code));
    rig.page.selectTab(StyleTab::code);
    // This tab offers its own set of cards, with the code card first and without the very casual
    // one.
    QCOMPARE(rig.cardIds(), (QStringList {QStringLiteral("code"), QStringLiteral("casual"), QStringLiteral("formal")}));
    // One click sets several things: code mode, digits, spoken symbols, and capitals left as they
    // were spoken.
    rig.card(QStringLiteral("code"))->click();
    FormattingStyle stored = rig.storedStyles(StyleCategory::code).front();
    QVERIFY(stored.codeMode && stored.numbersAsDigits && stored.spokenSymbols);
    QVERIFY(stored.capitalization == FormattingStyle::Capitalization::asSpoken);
    rig.card(QStringLiteral("casual"))->click();
    stored = rig.storedStyles(StyleCategory::code).front();
    QVERIFY(!stored.codeMode);
    // Another card ends code mode but leaves the two switches on, so going to the code card and on
    // to another does not undo all that the code card brought.
    QVERIFY(stored.numbersAsDigits && stored.spokenSymbols);
}

void TestPersonalizationPage::websiteMatchingIsStored()
{
    Rig rig;
    rig.page.siteSwitch()->click();
    QVERIFY(rig.model.siteMatchingEnabled());
    // The fallback is the opposite of the expected value, so a setting that was never written
    // fails the check instead of passing by accident. The same is done with true further down.
    QCOMPARE(rig.fixture.base.defaults.boolean(PersonalizationSettingsKeys::siteMatching).valueOr(false), true);
    rig.page.siteSwitch()->click();
    QVERIFY(!rig.model.siteMatchingEnabled());
    QCOMPARE(rig.fixture.base.defaults.boolean(PersonalizationSettingsKeys::siteMatching).valueOr(true), false);
}

void TestPersonalizationPage::chipPictureAndHelp_data()
{
    QTest::addColumn<QString>("bundleID");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("siteMatching");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("help");

    // Ends each help text. What comes before it is the name, then either the off mark or the
    // website with what it still needs.
    const QString hint = QStringLiteral(" \u2014 click to move, turn off or remove");
    QTest::newRow("installed application") << "slack"
                                           << "" << true << false << "app"
                                           << "Item" + hint;
    QTest::newRow("switched off") << "slack"
                                  << "" << false << false << "app"
                                  << "Item \u00B7 off" + hint;
    // The website shows on the chip even while matching is off, but the help says that it will not
    // work without it.
    QTest::newRow("site without matching") << ""
                                           << "x.com" << true << false << "site"
                                           << "Item \u00B7 x.com \u00B7 needs website matching" + hint;
    QTest::newRow("site with matching") << ""
                                        << "x.com" << true << true << "site"
                                        << "Item \u00B7 x.com" + hint;
    // The picture is chosen in order: the application if it is installed, else the website, else a
    // placeholder. "gone" is not installed, so the host decides.
    QTest::newRow("application not installed, with a host") << "gone"
                                                            << "x.com" << true << true << "site"
                                                            << "Item \u00B7 x.com" + hint;
    // No host is left to fall back on here, which gives the placeholder; the help then names
    // nothing but the profile.
    QTest::newRow("neither") << "gone"
                             << "" << true << false << "placeholder"
                             << "Item" + hint;
}

void TestPersonalizationPage::chipPictureAndHelp()
{
    QFETCH(QString, bundleID);
    QFETCH(QString, host);
    QFETCH(bool, enabled);
    QFETCH(bool, siteMatching);
    QFETCH(QString, kind);
    QFETCH(QString, help);
    // Only "slack" counts as installed. It goes in through the constructor because the model would
    // not notice a later change.
    Rig rig({QStringLiteral("slack")});
    rig.model.storeSiteMatching(siteMatching);
    // The table uses empty strings for "not set", and they have to become nullopt here: an empty
    // id or host would be a value to match.
    rig.model.addProfile(profile(QStringLiteral("Item"), StyleCategory::work, FormattingStyle::standard(),
        bundleID.isEmpty() ? std::nullopt : std::optional(bundleID),
        host.isEmpty() ? std::nullopt : std::optional(host), enabled));
    rig.page.selectTab(StyleTab::work);
    AppChip* chip = rig.page.chips().first();
    QCOMPARE(chip->iconKind(), kind);
    QCOMPARE(chip->toolTip(), help);
}

void TestPersonalizationPage::chipActionsMoveSwitchAndRemove()
{
    Rig rig;
    rig.page.show();
    const FormattingProfile chat = profile(QStringLiteral("Chat"), StyleCategory::social);
    rig.model.addProfile(chat);
    rig.model.addProfile(profile(QStringLiteral("Other chat"), StyleCategory::social));
    rig.page.selectTab(StyleTab::messages);

    rig.page.openChipActions(rig.page.chips().first());
    // qobject_cast gives null if the popover holds some other content, so the check below also
    // proves which popover was opened.
    auto* actions = qobject_cast<AppChipActions*>(rig.page.popover()->content());
    QVERIFY(actions);
    QCOMPARE(actions->findChild<QLabel*>(QStringLiteral("chipActionsTab"))->text(), QStringLiteral("Messages"));
    // The list leaves out the tab the profile is on, Messages, and the general tab, which is not a
    // category that a profile can have.
    QCOMPARE(actions->rowTitles(),
        (QStringList {QStringLiteral("Work"), QStringLiteral("Code"), QStringLiteral("Notes"), QStringLiteral("Other"),
            QStringLiteral("Turn off"), QStringLiteral("Remove")}));
    actions->press(QStringLiteral("Code"));
    // The profile changes its category but keeps its place in the list, so front() is still the
    // one that was moved.
    QVERIFY(rig.fixture.base.personalization.profiles().front().category == StyleCategory::code);
    // The page follows the moved profile to its new tab, although Messages still has the other
    // chat and would not have disappeared.
    QVERIFY(rig.page.tab() == StyleTab::code);
    // QTRY_VERIFY lets the event loop run until this holds, since the popover need not be gone by
    // the time press() returns.
    QTRY_VERIFY(!rig.page.popover());

    // The page now stands on the code tab, so the first chip is the moved profile again.
    rig.page.openChipActions(rig.page.chips().first());
    qobject_cast<AppChipActions*>(rig.page.popover()->content())->press(QStringLiteral("Turn off"));
    QVERIFY(!rig.fixture.base.personalization.profiles().front().isEnabled);
    QVERIFY(rig.page.chips().first()->toolTip().contains(QStringLiteral(" \u00B7 off")));

    // The context menu offers the same; removal asks nothing.
    QMenu* menu = AppChipMenu::make(
        rig.model, rig.page.chips().first()->profile(), [](StyleTab) {}, &rig.page);
    // The menu was made from the chip's current profile, which is off by now, so it offers "Turn
    // on". The first item is skipped in the comparison, and the empty text is the separator before
    // "Remove".
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    QCOMPARE(items.mid(1),
        (QStringList {QStringLiteral("Move to"), QStringLiteral("Turn on"), QString(), QStringLiteral("Remove")}));
    menu->actions().last()->trigger();
    // The one left is "Other chat", which stayed in Messages; that is where the selection goes
    // next.
    QCOMPARE(rig.fixture.base.personalization.profiles().size(), std::size_t(1));
    // The code tab lost its only profile.
    QVERIFY(rig.page.tab() == StyleTab::messages);
}

void TestPersonalizationPage::theChipMenuIsDrawnInThePagesAppearance_data()
{
    QTest::addColumn<ThemeAppearance>("appearance");
    QTest::newRow("light") << ThemeAppearance::light;
    QTest::newRow("dark") << ThemeAppearance::dark;
}

// Qt's default menu is light whatever the page: in dark appearance it stood out as a white box.
void TestPersonalizationPage::theChipMenuIsDrawnInThePagesAppearance()
{
    QFETCH(ThemeAppearance, appearance);
    // Set before the Rig is built, so that the page and the menu are made in this appearance from
    // the start.
    Theme::setApplicationAppearance(appearance);
    Rig rig;
    rig.model.addProfile(profile(QStringLiteral("Chat"), StyleCategory::social));
    rig.page.selectTab(StyleTab::messages);
    // The menu has the page as parent and is also held here. It is declared after the Rig, so it
    // is deleted first and takes itself off the page's list of children; nothing is deleted twice.
    std::unique_ptr<QMenu> menu(AppChipMenu::make(
        rig.model, rig.page.chips().first()->profile(), [](StyleTab) {}, &rig.page));
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Set back right after the picture is taken and before the first check: a failing QVERIFY
    // leaves the function at once, and later tests would then run in the dark appearance.
    Theme::setApplicationAppearance(ThemeAppearance::light);
    const QColor fill = Legibility::background(image, image.rect());
    const QColor page = Theme::paperLight.resolved(appearance);
    // Equal colours have a contrast of 1, so anything under 1.1 means that the menu's fill can
    // hardly be told from the page's paper. The paper colour is resolved for the tested appearance
    // by name, since the application is back to light by now.
    QVERIFY2(Legibility::contrast(fill, page) < 1.1, qPrintable(fill.name() + QStringLiteral(" on ") + page.name()));
    // A blank menu would pass the check above, so the strongest contrast of any pixel against the
    // fill must also reach 4.5. It starts at 1, the lowest value a contrast can have.
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, Legibility::contrast(image.pixelColor(x, y), fill));
    }
    QVERIFY2(strongest >= 4.5, qPrintable(QString::number(strongest)));
}

// Such a window shows only its form a pixel in from its edge: an outline drawn on the edge was
// cut away, and a dark popover ran into the dark page without one.
void TestPersonalizationPage::thePopoversOutlineIsInsideTheShapeOfAWindowWithoutACompositor()
{
    Rig rig;
    rig.page.show();
    rig.model.addProfile(profile(QStringLiteral("Chat"), StyleCategory::social));
    rig.page.selectTab(StyleTab::messages);
    rig.page.openChipActions(rig.page.chips().first());
    PagePopover* popover = rig.page.popover();
    const QImage image = popover->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const int middle = image.width() / 2;
    // Six rows in from the top edge the picture shows plain fill, and the outline is compared with
    // that.
    const QColor fill = image.pixelColor(middle, 6);
    // Row 0 is lost outside the window's shape, so the outline has to be on row 1, and in the next
    // check on column 1. A contrast of 1 there would mean that only fill is drawn.
    QVERIFY2(Legibility::contrast(image.pixelColor(middle, 1), fill) > 1.1, "outline on the shape's first row");
    QVERIFY2(Legibility::contrast(image.pixelColor(1, image.height() / 2), fill) > 1.1, "and its first column");
}

void TestPersonalizationPage::theOverflowListOpensTheActionsOfTheOneChosen()
{
    Rig rig;
    rig.page.show();
    // One more than the six chips that fit, so the overflow list has exactly one name.
    for (int i = 1; i <= 7; ++i)
        rig.model.addProfile(profile(QStringLiteral("App %1").arg(i), StyleCategory::work));
    rig.page.selectTab(StyleTab::work);
    rig.page.openOverflow();
    auto* list = qobject_cast<OverflowChipList*>(rig.page.popover()->content());
    QVERIFY(list);
    QCOMPARE(list->listedNames(), QStringList {QStringLiteral("App 7")});
    // Profiles are appended, so the last one in the model is "App 7", the one in the list.
    const QUuid seventh = rig.model.profiles().back().id;
    list->choose(seventh);
    QVERIFY(list->actions());
    // Choosing nothing goes back from the actions to the list within the same popover.
    list->choose(std::nullopt);
    QVERIFY(!list->actions());
    list->choose(seventh);
    // The actions inside the list work as they do from a chip: the profile leaves the model and
    // the popover closes.
    list->actions()->press(QStringLiteral("Remove"));
    QCOMPARE(rig.model.profiles().size(), std::size_t(6));
    QTRY_VERIFY(!rig.page.popover());
}

void TestPersonalizationPage::pickerSuggestions()
{
    // Each application stands for one case. Slack is in the catalog, the calculator is only
    // installed, and the tool is both installed and running, so it must be listed just once, as
    // running.
    Rig rig({QStringLiteral("slack"), QStringLiteral("org.gnome.Calculator"), QStringLiteral("org.example.Tool")});
    rig.fixture.applications.names = {{QStringLiteral("org.gnome.Calculator"), QStringLiteral("Calculator")},
        {QStringLiteral("org.example.Tool"), QStringLiteral("Tool")}};
    rig.fixture.applications.running = {{QStringLiteral("slack"), QStringLiteral("Slack"), true},
        {QStringLiteral("org.example.Tool"), QStringLiteral("Tool"), true},
        {QStringLiteral("org.example.Mine"), QStringLiteral("Mine"), true}};
    // Holds the website "taken.example". It is switched off, but the site still counts as taken,
    // as the search for it further down shows.
    rig.model.addProfile(profile(QStringLiteral("Site"), StyleCategory::other, FormattingStyle::standard(),
        std::nullopt, QStringLiteral("taken.example"), false));
    // The id differs from the running application's only in its capitals, and that application is
    // still offered below: ids are compared with their letter case.
    rig.model.addProfile(profile(
        QStringLiteral("Mine"), StyleCategory::other, FormattingStyle::standard(), QStringLiteral("ORG.example.Mine")));
    AddStylePicker picker(rig.model, rig.favicons);

    // Turns each group into one text such as "Running now: Mine, Tool", so that titles, rows and
    // order are compared together.
    const auto groups = [&] {
        QStringList shown;
        for (const auto& [title, rows] : picker.groups())
            shown << title + QStringLiteral(": ") + rows.join(QStringLiteral(", "));
        return shown;
    };
    // An empty query offers everything left; a catalog application never shows as running.
    QStringList all = groups();
    QVERIFY(all.contains(QStringLiteral("Apps: Slack")));
    // The rows are in order of name and not in the order given to the fixture. Slack is running
    // too but is already listed among the catalog's applications.
    QVERIFY(all.contains(QStringLiteral("Running now: Mine, Tool")));
    // What is installed here but neither catalogued nor running nor styled.
    QCOMPARE(all.last(), QStringLiteral("Installed: Calculator"));

    picker.searchField().setText(QStringLiteral("https://www.Docs.Google.com/document/1"));
    QCOMPARE(groups(), QStringList {QStringLiteral("Website: docs.google.com")});
    picker.searchField().setText(QStringLiteral(" docs.google.com "));
    // Blanks around the host are dropped. This time the text also finds the catalog's own entry,
    // so the plain site and the ready-made one stand side by side.
    QCOMPARE(
        groups(), (QStringList {QStringLiteral("Website: docs.google.com"), QStringLiteral("Websites: Google Docs")}));
    picker.searchField().setText(QStringLiteral("taken.example"));
    QCOMPARE(groups(), QStringList {});
    QVERIFY(picker.showsNothingLeft());
    picker.searchField().setText(QStringLiteral("slack"));
    // One word can find an application and a website of the same name. Without a dot it is not
    // taken for a host, so there is no typed site.
    QCOMPARE(groups(), (QStringList {QStringLiteral("Apps: Slack"), QStringLiteral("Websites: Slack")}));
    picker.searchField().setText(QStringLiteral("no dot here"));
    // Neither a host nor part of any name on offer, so the picker must say that nothing is left.
    QVERIFY(picker.showsNothingLeft());

    QList<FormattingProfile> picked;
    connect(&picker, &AddStylePicker::picked, this, [&](const FormattingProfile& p) { picked << p; });
    picker.searchField().setText(QStringLiteral("docs.google.com"));
    picker.pick(QStringLiteral("Website"), QStringLiteral("docs.google.com"));
    picker.pick(QStringLiteral("Websites"), QStringLiteral("Google Docs"));
    QCOMPARE(picked.size(), 2);
    // A typed site is matched by host alone and starts with the standard style under "Other",
    // since nothing more is known about it.
    QCOMPARE(picked[0].match.host, std::optional(QStringLiteral("docs.google.com")));
    QCOMPARE(picked[0].match.bundleID, std::nullopt);
    QCOMPARE(picked[0].style, FormattingStyle::standard());
    QVERIFY(picked[0].category == StyleCategory::other);
    // A catalog entry brings its own category and style, although both picks concern the same
    // website.
    QVERIFY(picked[1].category == StyleCategory::work);
    QCOMPARE(picked[1].style, AppCatalog::Recipe::write());
    // Each pick makes a profile of its own; with equal ids, later changes or a removal could not
    // tell them apart.
    QVERIFY(picked[0].id != picked[1].id);
    // The picker closes and clears nothing itself.
    QCOMPARE(picker.searchField().text(), QStringLiteral("docs.google.com"));
}

void TestPersonalizationPage::pickingFromThePickerAddsAndSelectsTheTab()
{
    Rig rig;
    rig.page.show();
    // Only a tab with profiles has a chip for adding, so one profile must be there before the
    // picker can be opened from it.
    rig.model.addProfile(profile(QStringLiteral("Docs"), StyleCategory::work));
    rig.page.selectTab(StyleTab::work);
    rig.page.openPicker(rig.page.addChip());
    auto* picker = qobject_cast<AddStylePicker*>(rig.page.popover()->content());
    QVERIFY(picker);
    picker->searchField().setText(QStringLiteral("medium.com"));
    picker->pick(QStringLiteral("Websites"), QStringLiteral("Medium"));
    // Here the page closes the popover in answer to the pick; the picker does not do so itself.
    QTRY_VERIFY(!rig.page.popover());
    // The tab follows the category of what was picked and not the tab that the picker was opened
    // from, which was Work.
    QVERIFY(rig.page.tab() == StyleTab::notes);
    QCOMPARE(rig.model.profiles().back().name, QStringLiteral("Medium"));
    QVERIFY(rig.model.profiles().back().style.keepEmoji);
}

void TestPersonalizationPage::aStyleChosenForAnApplicationFormatsTheNextDictationIntoIt()
{
    Rig rig;
    CoordinatorFixture& base = rig.fixture.base;
    // The transcriber returns this fixed text, so the two dictations below can differ only in the
    // style that the formatter is given.
    base.transcriber.result.text = QStringLiteral("Hello there.");
    // The id has to be that of the application the fixture dictates into, or the profile would
    // never be used.
    rig.model.addProfile(profile(QStringLiteral("Text Editor"), StyleCategory::personal, FormattingStyle::standard(),
        QStringLiteral("org.gnome.TextEditor")));
    QVERIFY(base.dictate());
    // The fake formatter records its calls, so the style it was handed can be read directly and
    // need not be guessed from the output.
    QVERIFY(base.formatter.calls().last().style.capitalization == FormattingStyle::Capitalization::sentence);

    rig.page.selectTab(StyleTab::notes);
    rig.card(QStringLiteral("veryCasual"))->click();
    QVERIFY(base.dictate());
    // Only the profile's tab was changed and the default style was not, so small letters here
    // prove that the profile was matched. They also show that a new style counts from the very
    // next dictation, with nothing restarted.
    const FormattingStyle used = base.formatter.calls().last().style;
    QVERIFY(used.capitalization == FormattingStyle::Capitalization::lowercase);
    QVERIFY(used.punctuation == FormattingStyle::Punctuation::minimal);
}

void TestPersonalizationPage::screenshots()
{
    // Together the three chat profiles show each kind of chip: an installed application, a
    // website, and a placeholder that is also switched off.
    Rig rig({QStringLiteral("slack"), QStringLiteral("discord")});
    rig.model.addProfile(
        profile(QStringLiteral("Slack"), StyleCategory::social, AppCatalog::Recipe::chat(), QStringLiteral("slack")));
    rig.model.addProfile(profile(QStringLiteral("X"), StyleCategory::social, AppCatalog::Recipe::lowercase(),
        std::nullopt, QStringLiteral("x.com")));
    rig.model.addProfile(profile(
        QStringLiteral("Chat"), StyleCategory::social, AppCatalog::Recipe::chat(), std::nullopt, std::nullopt, false));
    rig.model.addProfile(profile(QStringLiteral("Editor"), StyleCategory::code, AppCatalog::Recipe::code()));
    rig.page.show();
    rig.page.selectTab(StyleTab::messages);
    // The fine-tuning section is opened once, before the first picture, so that its switches are
    // in it.
    rig.page.setFineTuneExpanded(true);
    keepShot(rig.page, QStringLiteral("styles-messages"));
    for (const StyleTab tab : {StyleTab::code, StyleTab::everywhere}) {
        rig.page.selectTab(tab);
        keepShot(rig.page, QStringLiteral("styles-") + toString(tab));
    }
    // The loop ended on the general tab, which has neither chips nor a chip for adding, and both
    // popovers need one to open from.
    rig.page.selectTab(StyleTab::messages);
    rig.page.openChipActions(rig.page.chips().first());
    keepShot(*rig.page.popover(), QStringLiteral("styles-chip-actions"));
    // The actions popover may still be open at this point. popover() is asked again for the last
    // picture, because the one from before is no longer the one to show.
    rig.page.openPicker(rig.page.addChip());
    keepShot(*rig.page.popover(), QStringLiteral("styles-picker"));
}

QTEST_MAIN(TestPersonalizationPage)
#include "TestPersonalizationPage.moc"
