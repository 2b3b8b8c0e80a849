/*
 * Checks that preferences chosen on the settings page reach what they control: the application
 * theme, the recording indicator, the merge settings and the login item. The tests click a
 * control, then read the model, the stored defaults or the call log of a fake. Indicator runs a
 * RecordingHUD on the same main, clock and defaults as the page, so a stored choice shows in how
 * the next dictation looks and sounds. The indicator has its own sound player, which keeps its
 * calls apart from those the page makes on rig.app.sounds. Login item answers come later than the
 * click, so those tests wait with runUntil.
 */
#include "App/LaunchAtLogin.h"
#include "App/LaunchAtLoginItem.h"
#include "Engine/Formatting/MergeSettings.h"
#include "SettingsFixture.h"
#include "UI/HUD/HUDSettingsKeys.h"
#include "UI/HUD/RecordingHUD.h"
#include "UI/Pages/Settings/SettingsChoiceCard.h"
#include "UI/Pages/Settings/SoundFeedbackBlock.h"
#include "UI/Pages/Settings/SoundRoleCard.h"
#include "UI/Pages/Settings/StartupSection.h"
#include "UI/Theme/Theme.h"
#include "support/Legibility.h"
#include "support/Screenshots.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using D = DictationState;

namespace {

// The recording indicator over the page's own settings, to read what they change.
struct Indicator
{
    // Takes everything but the sound player and the fixed point from the rig. Sharing the defaults
    // is what lets the indicator see the page's choices.
    explicit Indicator(SettingsFixture& rig)
        : rig(rig)
        , hud(RecordingHUD::Services {rig.app.base.main, rig.app.base.clock, rig.app.base.defaults, sounds, nullptr,
              [] { return QPointF(100, 100); }})
    {
    }

    // One successful dictation, start to end.
    void dictate()
    {
        // Five states of 0.4 seconds each make a dictation of 2 seconds, and ending on idle closes
        // it. The clock moves before main in each step, so work that main runs already reads the
        // later time.
        for (D state : {D::recording, D::transcribing, D::formatting, D::inserting, D::idle}) {
            hud.update(state, HUDMode::dictation);
            rig.app.base.clock.advance(0.4);
            rig.app.base.main.advance(0.4);
        }
    }

    // Held by reference, so the rig must outlive the indicator; the tests declare the rig first.
    SettingsFixture& rig;
    // Must stay declared before hud: members are built in this order and destroyed in reverse, and
    // hud is given this player when it is built.
    FakeHUDSoundPlayer sounds;
    RecordingHUD hud;
};

// Turns a menu into strings that can be compared in order. A separator becomes a dash, a disabled
// entry its text in brackets, such as [Tones], and an entry that can be chosen the string in its
// data.
QStringList menuLayout(QMenu* menu)
{
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("—")
                : !action->isEnabled()  ? QStringLiteral("[%1]").arg(action->text())
                                        : action->data().toString());
    return items;
}

// Looks an entry up by its data, since the visible text can carry a description as well. Returns
// null when nothing matches; the callers use the result directly, so they must pass a label the
// menu has.
QAction* option(QMenu* menu, const QString& label)
{
    for (QAction* action : menu->actions()) {
        if (action->data().toString() == label)
            return action;
    }
    return nullptr;
}

} // namespace

class TestSettingsPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tests here leave the application dark in some rows, and the appearance outlives the rig, so
    // it is put back to light after each row.
    void cleanup() { Theme::setApplicationAppearance(ThemeAppearance::light); }
    void themeCardAppliesTheAppearance_data();
    void themeCardAppliesTheAppearance();
    void recordingFeedbackCardSetsTheIndicatorsLook();
    void confettiSwitchDecidesTheNextCelebration_data();
    void confettiSwitchDecidesTheNextCelebration();
    void silentCardSilencesTheIndicator();
    void effectMenuListsTonesThenSystemAlerts();
    void theEffectMenuIsDrawnInThePagesAppearance_data();
    void theEffectMenuIsDrawnInThePagesAppearance();
    void everySoundCardShowsItsSymbol();
    void choosingAnEffectPlaysItAndTheIndicatorUsesIt_data();
    void choosingAnEffectPlaysItAndTheIndicatorUsesIt();
    void previewPlaysTheCurrentEffect();
    void formattingSwitchTurnsTheMergeOnAndOff();
    void formattingSwitchSaysWhyItCannotRunWithoutARuntime();
    void startAtLoginWritesAndRemovesTheAutostartEntry();
    void refusedLoginItemMovesTheSwitchBack();
    void startAtLoginFollowsTheInstallLocation_data();
    void startAtLoginFollowsTheInstallLocation();
};

void TestSettingsPreferences::themeCardAppliesTheAppearance_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("desktopDark");
    QTest::addColumn<int>("expected");
    QTest::newRow("system follows a dark desktop") << QStringLiteral("system") << true << int(ThemeAppearance::dark);
    QTest::newRow("system follows a light desktop") << QStringLiteral("system") << false << int(ThemeAppearance::light);
    // The fixed choices are paired with the opposite desktop, so a card that merely followed the
    // desktop would fail both rows.
    QTest::newRow("light on a dark desktop") << QStringLiteral("light") << true << int(ThemeAppearance::light);
    QTest::newRow("dark on a light desktop") << QStringLiteral("dark") << false << int(ThemeAppearance::dark);
}

void TestSettingsPreferences::themeCardAppliesTheAppearance()
{
    QFETCH(QString, card);
    QFETCH(bool, desktopDark);
    QFETCH(int, expected);
    SettingsFixture rig;
    rig.app.colorScheme.setPrefersDark(desktopDark);
    rig.makePage();
    rig.show();
    auto* clicked = rig.find<SettingsChoiceCard>(QStringLiteral("theme-") + card);
    SettingsFixture::click(clicked);
    QCOMPARE(int(Theme::applicationAppearance()), expected);
    // The stored choice is not the same as the resulting theme: with a dark desktop, the system
    // card stores "system" while the application turns dark.
    QCOMPARE(toString(rig.model().appearance()), card);
    // All three cards are checked, so the old selection must be cleared as well as the new one
    // set, and the accessible description must agree with both.
    for (const QString& other : {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")}) {
        auto* each = rig.find<SettingsChoiceCard>(QStringLiteral("theme-") + other);
        QCOMPARE(each->isSelected(), other == card);
        QCOMPARE(
            each->accessibleDescription(), other == card ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    }

    // The selected card applies its choice again when the application's look has drifted.
    Theme::setApplicationAppearance(ThemeAppearance(1 - expected));
    // The model already holds this choice, so the click changes no setting and must still reach
    // the theme. The drift is made with 1 - expected, which swaps light and dark only while the
    // two are numbered 0 and 1.
    SettingsFixture::click(clicked);
    QCOMPARE(int(Theme::applicationAppearance()), expected);
    QVERIFY(clicked->isSelected());
}

void TestSettingsPreferences::recordingFeedbackCardSetsTheIndicatorsLook()
{
    SettingsFixture rig;
    rig.makePage();
    rig.show();
    // Built before any card is clicked, so the look has to be picked up when a recording starts
    // and not when the indicator is created.
    Indicator indicator(rig);
    SettingsFixture::click(rig.find(QStringLiteral("feedback-pet")));
    indicator.hud.update(D::recording, HUDMode::dictation);
    QCOMPARE(toString(indicator.hud.model().style()), QStringLiteral("pet"));
    QVERIFY(rig.find<SettingsChoiceCard>(QStringLiteral("feedback-pet"))->isSelected());

    // The first recording is ended and given 5 seconds of main's time to wind down, so the second
    // style is read from a new recording.
    indicator.hud.update(D::idle, HUDMode::dictation);
    rig.app.base.main.advance(5);
    SettingsFixture::click(rig.find(QStringLiteral("feedback-minimal")));
    indicator.hud.update(D::recording, HUDMode::dictation);
    QCOMPARE(toString(indicator.hud.model().style()), QStringLiteral("minimal"));
    QVERIFY(!rig.find<SettingsChoiceCard>(QStringLiteral("feedback-pet"))->isSelected());
}

void TestSettingsPreferences::confettiSwitchDecidesTheNextCelebration_data()
{
    QTest::addColumn<bool>("storedBefore");
    QTest::addColumn<bool>("celebrates");
    // One click flips the switch, which is why the result in each row is the opposite of the
    // stored value.
    QTest::newRow("turned off") << true << false;
    QTest::newRow("turned on") << false << true;
}

void TestSettingsPreferences::confettiSwitchDecidesTheNextCelebration()
{
    QFETCH(bool, storedBefore);
    QFETCH(bool, celebrates);
    SettingsFixture rig;
    rig.app.base.defaults.setBoolean(HUDSettingsKeys::confettiEnabled, storedBefore);
    // The value is written first and the model then made anew, so that the new model starts from
    // it. This has to come before makePage, because the page is to work with the new model.
    rig.app.model.reset();
    rig.app.makeModel();
    rig.makePage();
    rig.show();
    auto* confetti = rig.find(QStringLiteral("confetti"));
    QCOMPARE(confetti->isChecked(), storedBefore);
    SettingsFixture::click(confetti);
    QCOMPARE(rig.model().hudConfettiEnabled(), celebrates);
    QCOMPARE(confetti->isChecked(), celebrates);

    Indicator indicator(rig);
    indicator.dictate();
    // A celebration is present only when the switch is on, so the whole path from click through
    // defaults to the indicator is covered in both directions.
    QCOMPARE(indicator.hud.model().celebration().has_value(), celebrates);
}

void TestSettingsPreferences::silentCardSilencesTheIndicator()
{
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    rig.show();
    auto* block = page.findChild<SoundFeedbackBlock*>();
    QVERIFY(block->roleRow()->isVisible());

    SettingsFixture::click(rig.find(QStringLiteral("silent")));
    // With sounds off, the row of sound cards is hidden; it must come back when sounds are
    // switched on again.
    QVERIFY(!block->roleRow()->isVisible());
    QVERIFY(rig.find<SettingsChoiceCard>(QStringLiteral("silent"))->isSelected());
    // Each half of the test uses a new indicator, so its call log starts empty and holds just one
    // dictation.
    Indicator silent(rig);
    silent.dictate();
    QCOMPARE(silent.sounds.calls, QStringList());

    // Drops whatever the page logged up to now, so the comparison below sees only the calls made
    // by switching on.
    rig.app.sounds.calls.clear();
    SettingsFixture::click(rig.find(QStringLiteral("soundsOn")));
    QVERIFY(block->roleRow()->isVisible());
    // Switching on loads both chosen sounds ahead of use and plays neither.
    QCOMPARE(rig.app.sounds.calls, (QStringList {QStringLiteral("load Deep"), QStringLiteral("load Lift")}));
    Indicator audible(rig);
    audible.dictate();
    // value(0) gives an empty string for an empty list, so a silent indicator fails the check
    // instead of stopping the program as at(0) could.
    QVERIFY(audible.sounds.calls.value(0).startsWith(QStringLiteral("play Deep")));
}

void TestSettingsPreferences::effectMenuListsTonesThenSystemAlerts()
{
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    rig.show();
    // The order counts as well as the names. Brackets mark the two headings as disabled, so they
    // cannot be chosen as effects.
    const QStringList expected {QStringLiteral("[Tones]"), QStringLiteral("Soft"), QStringLiteral("Deep"),
        QStringLiteral("Lift"), QStringLiteral("Settle"), QStringLiteral("—"), QStringLiteral("[System alerts]"),
        QStringLiteral("Blow"), QStringLiteral("Bottle"), QStringLiteral("Funk"), QStringLiteral("Glass"),
        QStringLiteral("Hero"), QStringLiteral("Ping"), QStringLiteral("Pop"), QStringLiteral("Purr"),
        QStringLiteral("Submarine"), QStringLiteral("Tink")};
    for (SoundRoleCard* card : page.findChildren<SoundRoleCard*>()) {
        QCOMPARE(menuLayout(card->menu()), expected);
        // The text shown adds a description to the name, while the data holds the bare name that
        // option() searches for.
        QCOMPARE(option(card->menu(), QStringLiteral("Blow"))->text(), QStringLiteral("Blow — Airy whoosh"));
    }
}

void TestSettingsPreferences::theEffectMenuIsDrawnInThePagesAppearance_data()
{
    QTest::addColumn<ThemeAppearance>("appearance");
    QTest::newRow("light") << ThemeAppearance::light;
    QTest::newRow("dark") << ThemeAppearance::dark;
}

// Qt's default menu stays light on a dark page; the menu is made once, so it must be dressed
// in the appearance of the moment it opens.
void TestSettingsPreferences::theEffectMenuIsDrawnInThePagesAppearance()
{
    QFETCH(ThemeAppearance, appearance);
    SettingsFixture rig;
    SettingsPage& page = rig.makePage();
    rig.show();
    // Changed after the page is shown, when the menu may already exist, so colours fixed at its
    // creation would fail the dark row.
    Theme::setApplicationAppearance(appearance);
    QMenu* menu = page.findChildren<SoundRoleCard*>().first()->menu();
    // Emitting the signal by hand runs the work tied to opening the menu without popping it up;
    // grab then draws it as it would look.
    Q_EMIT menu->aboutToShow();
    const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    Screenshots::save(image, QStringLiteral("settings-effect-menu-") + QLatin1String(QTest::currentDataTag()));
    const QColor fill = Legibility::background(image, image.rect());
    const QColor pageFill = Theme::paperLight.resolved(appearance);
    // A contrast of 1 means no difference, so a value under 1.1 requires the menu's fill to be
    // nearly as light or dark as the page's.
    QVERIFY2(
        Legibility::contrast(fill, pageFill) < 1.1, qPrintable(fill.name() + QStringLiteral(" on ") + pageFill.name()));
    // Keeps the highest contrast of any pixel against the fill. It shows that something in the
    // menu stands out clearly, not that each entry does.
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, Legibility::contrast(image.pixelColor(x, y), fill));
    }
    QVERIFY2(strongest >= 4.5, qPrintable(QString::number(strongest)));
    // The chosen effect's check mark, drawn as it is in the menu: once white on the light menu.
    const QAction* chosen = nullptr;
    // Keeps the last action that has an icon. Only the chosen effect carries one, so this finds
    // it, and chosen stays null if the mark is missing.
    for (const QAction* action : menu->actions())
        chosen = action->icon().isNull() ? chosen : action;
    QVERIFY(chosen);
    const QImage mark = chosen->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    double markContrast = 1;
    for (int y = 0; y < mark.height(); ++y) {
        for (int x = 0; x < mark.width(); ++x) {
            // The smoothed edges of the mark are partly transparent and blend with the menu when
            // drawn, so their stored colour is not what is seen. Only solid pixels are measured.
            if (mark.pixelColor(x, y).alpha() == 255)
                markContrast = std::max(markContrast, Legibility::contrast(mark.pixelColor(x, y), fill));
        }
    }
    QVERIFY2(markContrast >= 3.0, qPrintable(QString::number(markContrast)));
}

void TestSettingsPreferences::everySoundCardShowsItsSymbol()
{
    SettingsFixture rig;
    rig.makePage();
    rig.show();
    for (const char* card : {"startSound", "successSound"}) {
        auto* symbol
            = rig.find<SoundRoleCard>(QString::fromLatin1(card))->findChild<QWidget*>(QStringLiteral("roleSymbol"));
        QImage drawn(symbol->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, so both images are cleared first; without that
        // they could differ even if the symbol drew nothing.
        drawn.fill(Qt::transparent);
        // Empty render flags leave out the window background and the children, so a pixel that
        // changes was painted by the symbol widget itself.
        symbol->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        // The same size and format as the drawn image, so that only the pixels can make the two
        // differ.
        QImage blank(drawn.size(), drawn.format());
        blank.fill(Qt::transparent);
        QVERIFY2(drawn != blank, card);
    }
}

void TestSettingsPreferences::choosingAnEffectPlaysItAndTheIndicatorUsesIt_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("start sound") << QStringLiteral("startSound") << QStringLiteral("Pop");
    QTest::newRow("success sound") << QStringLiteral("successSound") << QStringLiteral("Submarine");
    // Picking the effect that is already set must still play it, although the setting does not
    // change.
    QTest::newRow("the current start sound again") << QStringLiteral("startSound") << QStringLiteral("Deep");
}

void TestSettingsPreferences::choosingAnEffectPlaysItAndTheIndicatorUsesIt()
{
    QFETCH(QString, card);
    QFETCH(QString, chosen);
    SettingsFixture rig;
    rig.makePage();
    rig.show();
    auto* role = rig.find<SoundRoleCard>(card);
    // Triggering the action stands for a choice in the menu and needs no open popup.
    option(role->menu(), chosen)->trigger();
    // The whole log is compared, so choosing Pop must give the single call "play Pop 0.7", with no
    // loading or second play beside it.
    QCOMPARE(rig.app.sounds.calls, QStringList {QStringLiteral("play %1 0.7").arg(chosen)});
    QCOMPARE(label(role->effect()), chosen);
    QCOMPARE(role->findChild<QLabel*>(QStringLiteral("effectLabel"))->text(), chosen);
    // The mark must move: the chosen entry has an icon and the others have none. Headings are
    // checked too, and only separators are left out.
    for (QAction* action : role->menu()->actions()) {
        if (!action->isSeparator())
            QCOMPARE(!action->icon().isNull(), action->data().toString() == chosen);
    }

    Indicator indicator(rig);
    indicator.dictate();
    const QStringList played = indicator.sounds.calls;
    // A dictation plays two sounds, start at index 0 and success at index 1. For the success card
    // with Submarine, the second call must therefore begin with "play Submarine".
    QCOMPARE(played.size(), 2);
    QVERIFY(played.at(card == QLatin1String("startSound") ? 0 : 1).startsWith(QStringLiteral("play ") + chosen));
}

void TestSettingsPreferences::previewPlaysTheCurrentEffect()
{
    SettingsFixture rig;
    rig.makePage();
    rig.show();
    SettingsFixture::click(rig.find<SoundRoleCard>(QStringLiteral("successSound"))->previewButton());
    SettingsFixture::click(rig.find<SoundRoleCard>(QStringLiteral("startSound"))->previewButton());
    // Nothing was chosen before, so these are the starting effects. The success card was clicked
    // first, so Lift before Deep shows that each button plays its own card's effect.
    QCOMPARE(rig.app.sounds.calls, (QStringList {QStringLiteral("play Lift 0.7"), QStringLiteral("play Deep 0.7")}));
}

void TestSettingsPreferences::formattingSwitchTurnsTheMergeOnAndOff()
{
    SettingsFixture rig;
    rig.makePage();
    rig.show();
    auto* formatting = rig.find(QStringLiteral("aiFormatting"));
    QVERIFY(!formatting->isChecked());
    SettingsFixture::click(formatting);
    QVERIFY(rig.model().mergeEnabled());
    // Read through a separate MergeSettings on the same defaults, which shows that the choice was
    // stored and not just kept in the model.
    QVERIFY(MergeSettings {}.isEnabled(&rig.app.base.defaults));
    // Turning the switch on must not release the formatter. Turning it off below must do so
    // exactly once.
    QVERIFY(!rig.app.base.formatter.hooks().contains(QStringLiteral("release")));

    SettingsFixture::click(formatting);
    QVERIFY(!MergeSettings {}.isEnabled(&rig.app.base.defaults));
    QCOMPARE(rig.app.base.formatter.hooks().count(QStringLiteral("release")), 1);

    // A change made elsewhere shows here.
    rig.model().setMergeEnabled(true);
    // Checked right after the setter with no wait, so the switch has to follow the model at once.
    QVERIFY(formatting->isChecked());
}

void TestSettingsPreferences::formattingSwitchSaysWhyItCannotRunWithoutARuntime()
{
    SettingsFixture rig;
    // The setting is left on while the merge is unavailable. The missing runtime must win on
    // screen: the switch shows off and cannot be used.
    rig.model().setMergeEnabled(true);
    rig.model().setMergeUnavailableReason(QStringLiteral("no runtime here"));
    rig.makePage();
    rig.show();
    auto* formatting = rig.find(QStringLiteral("aiFormatting"));
    QVERIFY(!formatting->isEnabled());
    QVERIFY(!formatting->isChecked());
    // Searched under the switch's own parent, so a note belonging to another part of the page is
    // not picked up by mistake.
    const auto* note = formatting->parentWidget()->findChild<QLabel*>(QStringLiteral("note"));
    QVERIFY(note);
    QVERIFY2(note->text().contains(QStringLiteral("no runtime here")), qPrintable(note->text()));
}

void TestSettingsPreferences::startAtLoginWritesAndRemovesTheAutostartEntry()
{
    QTemporaryDir config;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Points the autostart entry at a temporary folder, so the clicks below do not change the real
    // user's login settings. It has to happen before the login item and the page are made.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // A failed QVERIFY returns from the test early; the guard puts the variable back on that path
    // too.
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", previous); });
    SettingsFixture rig;
    LaunchAtLoginItem item;
    // This page gets a real LaunchAtLoginItem in place of the rig's fake, so the clicks create and
    // delete an actual file.
    rig.makePage(&item);
    rig.show();
    UserDefaults& defaults = rig.app.base.defaults;
    const QString lastKnown = QStringLiteral("mirvane.launchAtLogin.lastKnown");
    // The page reads the login item when it shows.
    QVERIFY(rig.app.base.main.runUntil([&] { return defaults.boolean(lastKnown).optional().has_value(); }));
    const QString entry = LaunchAtLogin::entryPath();
    // Confirms that the redirection took effect before anything is written.
    QVERIFY(entry.startsWith(config.path()));
    QVERIFY(!QFileInfo::exists(entry));
    auto* toggle = rig.find(QStringLiteral("startAtLogin"));

    SettingsFixture::click(toggle);
    // A missing key counts as off here, so the wait ends only once true has been stored.
    QVERIFY(rig.app.base.main.runUntil([&] { return defaults.boolean(lastKnown).valueOr(false); }));
    QVERIFY(QFileInfo::exists(entry));
    QVERIFY(LaunchAtLogin::isEnabled());
    QVERIFY(toggle->isChecked());

    SettingsFixture::click(toggle);
    // The fallback is now true, so a missing key would count as still on; only a stored false ends
    // the wait.
    QVERIFY(rig.app.base.main.runUntil([&] { return !defaults.boolean(lastKnown).valueOr(true); }));
    QVERIFY(!QFileInfo::exists(entry));
    QVERIFY(!toggle->isChecked());
}

void TestSettingsPreferences::refusedLoginItemMovesTheSwitchBack()
{
    SettingsFixture rig;
    rig.loginItem.refuses = true;
    rig.makePage();
    rig.show();
    auto* toggle = rig.find(QStringLiteral("startAtLogin"));
    SettingsFixture::click(toggle);
    // Shown on at once, before the desktop answers.
    QVERIFY(toggle->isChecked());
    // Both parts are needed: the count shows that the login item was really asked, and the model
    // shows that the refusal was taken back. The count goes up even for a refused change.
    QVERIFY(rig.app.base.main.runUntil([&] { return rig.loginItem.changes == 1 && !rig.model().startAtLogin(); }));
    QVERIFY(!toggle->isChecked());
}

void TestSettingsPreferences::startAtLoginFollowsTheInstallLocation_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("available");
    QTest::newRow("installed") << int(InstallLocation::applications) << true;
    QTest::newRow("a Downloads folder") << int(InstallLocation::downloads) << true;
    QTest::newRow("anywhere else") << int(InstallLocation::other) << true;
    // The location named dmg is what a mounted AppImage uses here, and it is the only one that
    // makes the switch unavailable.
    QTest::newRow("a mounted AppImage") << int(InstallLocation::dmg) << false;
}

void TestSettingsPreferences::startAtLoginFollowsTheInstallLocation()
{
    QFETCH(int, location);
    QFETCH(bool, available);
    SettingsFixture rig;
    // Set before makePage, so the page is built for this location.
    rig.location = InstallLocation(location);
    rig.makePage();
    rig.show();
    auto* toggle = rig.find(QStringLiteral("startAtLogin"));
    QCOMPARE(toggle->isEnabled(), available);
    const QString explanation = rig.find<QLabel>(QStringLiteral("startAtLoginExplanation"))->text();
    // The advice to install appears exactly when the switch is disabled.
    QCOMPARE(explanation.startsWith(QStringLiteral("Install Mirvane")), !available);
    SettingsFixture::click(toggle);
    // Where the switch is disabled, the click must leave the model off. Elsewhere the model turns
    // on at once, so no runUntil is needed.
    QCOMPARE(rig.model().startAtLogin(), available);
}

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSettingsPreferences)
#include "TestSettingsPreferences.moc"
