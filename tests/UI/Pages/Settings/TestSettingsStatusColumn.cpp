/*
 * Drives the settings page's status column through its permission rows, its account card and its
 * sign-in and sign-out actions. A test puts its starting state into the fakes inside
 * SettingsFixture, builds the page with makePage(), and then clicks and reads the widgets by their
 * object names. The order counts: starting permissions go in before the page is made, and
 * accessibility trust given later is picked up by a click on the refresh row. Pages sent to the
 * desktop's browser land in a local Browser object, where the sign-in test counts and inspects
 * them.
 */
#include "SettingsFixture.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/Settings/AccountAvatar.h"
#include "UI/Pages/Settings/AccountCard.h"
#include "UI/Pages/Settings/RailActionButton.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QUrlQuery>

// Test-data columns hold their values through Qt's meta-type system, so the optional string has to
// be known there. The sign-out data uses such a column to tell a missing e-mail from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Catches what the page hands to the browser.
class Browser : public QObject
{
    Q_OBJECT

public:
    Browser()
    {
        // Qt looks the slot up by the name "open", so that method must stay an invokable slot with
        // a single QUrl parameter.
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Browser() override
    {
        // The handlers are global to the process and point at this object, so they must go before
        // it does; otherwise a later openUrl() would reach a destroyed receiver.
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }

private:
    // Plain http and file are caught along with https, so a page that should have been refused
    // shows up in `opened` instead of starting a real program.
    const QStringList schemes {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")};
};

// A rail action row takes clicks only on its drawn symbol and title.
void clickRail(SettingsFixture& rig, const QString& name)
{
    auto* row = rig.find<RailActionButton>(name);
    // A failed QVERIFY returns from this helper alone. The calling test runs on, and its own
    // checks then fail as well.
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->contentRect().center());
}

QString buttonText(SettingsFixture& rig, const QString& name)
{
    // "(check)" stands for a button that is missing or hidden. It says nothing about the check
    // mark itself, which checkDrawn() tests separately.
    auto* button = rig.find(name);
    return button && button->isVisible() ? button->text() : QStringLiteral("(check)");
}

// Whether the granted check mark of the row named `row` is shown and draws something.
bool checkDrawn(SettingsFixture& rig, const QString& row)
{
    for (QWidget* view : rig.page->findChildren<PictogramView*>()) {
        if (view->accessibleName() != row + QStringLiteral(" granted") || !view->isVisible())
            continue;
        QImage drawn(view->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        // Empty render flags leave out the window background and the children, which the default
        // flags would paint. Any pixel that differs from the blank image therefore comes from the
        // view's own painting.
        view->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        QImage blank(drawn.size(), drawn.format());
        blank.fill(Qt::transparent);
        return drawn != blank;
    }
    return false;
}

} // namespace

class TestSettingsStatusColumn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void permissionRowsShowTheirState_data();
    void permissionRowsShowTheirState();
    void microphoneWaitsForTheAnswer();
    void accessibilityPromptsOnceThenOpensSettings();
    void avatarInitial_data();
    void avatarInitial();
    void signOutClearsTheSessionAndTheMode_data();
    void signOutClearsTheSessionAndTheMode();
    void signInOpensOnlyAnHttpsPage_data();
    void signInOpensOnlyAnHttpsPage();
    void longEmailIsCutInTheMiddle();
};

void TestSettingsStatusColumn::permissionRowsShowTheirState_data()
{
    QTest::addColumn<int>("microphone");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("promptedBefore");
    QTest::addColumn<QString>("microphoneShows");
    QTest::addColumn<QString>("accessibilityShows");
    // The column is a plain int, so the enum values are cast here and cast back when the test
    // fills the fake.
    const int undetermined = int(MicrophoneAuthorization::notDetermined);
    const int denied = int(MicrophoneAuthorization::denied);
    const int authorized = int(MicrophoneAuthorization::authorized);
    QTest::newRow("nothing asked yet") << undetermined << false << false << "Allow"
                                       << "Allow";
    // The two rows get to "Open Settings" by different inputs: the microphone by a denied
    // authorization, accessibility by the stored prompt flag while trust is still missing.
    QTest::newRow("refused and prompted before") << denied << false << true << "Open Settings"
                                                 << "Open Settings";
    QTest::newRow("both granted") << authorized << true << false << "(check)"
                                  << "(check)";
    // Trust outranks the prompt flag: with both set, the row counts as granted and offers no
    // button.
    QTest::newRow("granted while the prompt flag stays") << authorized << true << true << "(check)"
                                                         << "(check)";
}

void TestSettingsStatusColumn::permissionRowsShowTheirState()
{
    QFETCH(int, microphone);
    QFETCH(bool, trusted);
    QFETCH(bool, promptedBefore);
    QFETCH(QString, microphoneShows);
    QFETCH(QString, accessibilityShows);
    SettingsFixture rig;
    rig.app.microphone.authorization = MicrophoneAuthorization(microphone);
    rig.app.accessibility.trusted = trusted;
    rig.app.base.defaults.setBoolean(QStringLiteral("mirvane.didPromptAccessibility"), promptedBefore);
    rig.makePage();
    rig.show();
    // "Refresh permissions" reads what changed in the desktop's settings.
    clickRail(rig, QStringLiteral("refreshPermissions"));
    QCOMPARE(buttonText(rig, QStringLiteral("microphoneAction")), microphoneShows);
    QCOMPARE(buttonText(rig, QStringLiteral("accessibilityAction")), accessibilityShows);
    // The check mark must be drawn exactly when the button is gone, so a row can show neither both
    // nor nothing.
    QCOMPARE(checkDrawn(rig, QStringLiteral("Microphone")), microphoneShows == QLatin1String("(check)"));
    QCOMPARE(checkDrawn(rig, QStringLiteral("Accessibility")), accessibilityShows == QLatin1String("(check)"));
}

void TestSettingsStatusColumn::microphoneWaitsForTheAnswer()
{
    SettingsFixture rig;
    rig.makePage();
    rig.show();
    clickRail(rig, QStringLiteral("refreshPermissions"));
    auto* allow = rig.find(QStringLiteral("microphoneAction"));
    SettingsFixture::click(allow);
    QCOMPARE(allow->text(), QStringLiteral("Waiting…"));
    QVERIFY(!allow->isEnabled());
    // The fake holds the request open until answer() is called, which lets the test look at the
    // row while the question is still unanswered.
    QCOMPARE(rig.app.microphone.pending.size(), std::size_t(1));
    // A second press cannot ask twice.
    SettingsFixture::click(allow);
    QCOMPARE(rig.app.microphone.pending.size(), std::size_t(1));

    rig.app.microphone.answer(true);
    // The grant need not reach the model within answer(), so the fixture's main loop runs until
    // micGranted() turns true. The button is read after that.
    QVERIFY(rig.app.base.main.runUntil([&] { return rig.model().micGranted(); }));
    QCOMPARE(buttonText(rig, QStringLiteral("microphoneAction")), QStringLiteral("(check)"));
}

void TestSettingsStatusColumn::accessibilityPromptsOnceThenOpensSettings()
{
    SettingsFixture rig;
    rig.makePage();
    rig.show();
    auto* allow = rig.find(QStringLiteral("accessibilityAction"));
    SettingsFixture::click(allow);
    QCOMPARE(rig.app.accessibility.prompts, 1);
    // The label changes as soon as the prompt has been made, though trust is still missing. From
    // here on the same button leads to the desktop's settings.
    QCOMPARE(allow->text(), QStringLiteral("Open Settings"));
    QVERIFY(allow->isEnabled());

    SettingsFixture::click(allow);
    // The prompt count stays at 1 while the settings count rises to 1, so the second click took
    // the other path instead of doing both.
    QCOMPARE(rig.app.accessibility.prompts, 1);
    QCOMPARE(rig.app.desktopSettings.opened.size(), 1);

    rig.app.accessibility.trusted = true;
    clickRail(rig, QStringLiteral("refreshPermissions"));
    QCOMPARE(buttonText(rig, QStringLiteral("accessibilityAction")), QStringLiteral("(check)"));
}

void TestSettingsStatusColumn::avatarInitial_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("initial");
    QTest::newRow("plain address") << "ada@example.com"
                                   << "A";
    QTest::newRow("leading at signs") << "@@bob@example.com"
                                      << "B";
    QTest::newRow("no at sign") << "carol"
                                << "C";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("accented letter") << QStringLiteral("élodie@example.com") << QStringLiteral("É");
    // The initial is a user-perceived character, not a code unit. The combining accent stays with
    // its letter, and upper-casing changes only the "e".
    QTest::newRow("letter with a combining mark")
        << QStringLiteral("e\u0301mile@example.com") << QStringLiteral("E\u0301");
    // Two emoji and a zero-width joiner take five UTF-16 code units but form one character, so
    // cutting after the first unit or code point would break it.
    QTest::newRow("joined emoji") << QStringLiteral("\U0001F469\u200D\U0001F4BBdev@example.com")
                                  << QStringLiteral("\U0001F469\u200D\U0001F4BB");
}

void TestSettingsStatusColumn::avatarInitial()
{
    QFETCH(QString, email);
    QFETCH(QString, initial);
    QCOMPARE(AccountCard::emailInitial(email), initial);

    SettingsFixture rig;
    rig.makePage();
    rig.model().setSignedInEmail(email);
    auto* avatar = rig.find<AccountAvatar>(QStringLiteral("avatar"));
    // An empty e-mail still gives an engaged optional holding an empty string. No value at all is
    // the signed-out state, which the sign-out test expects as nullopt.
    QCOMPARE(avatar->initial(), std::optional<QString>(initial));
}

void TestSettingsStatusColumn::signOutClearsTheSessionAndTheMode_data()
{
    QTest::addColumn<std::optional<QString>>("email");
    QTest::newRow("account with an e-mail") << std::optional<QString>(QStringLiteral("ada@example.com"));
    // Tokens whose claims carry only the subject.
    QTest::newRow("account without an e-mail") << std::optional<QString>();
}

void TestSettingsStatusColumn::signOutClearsTheSessionAndTheMode()
{
    QFETCH(std::optional<QString>, email);
    SettingsFixture rig;
    rig.app.signIn(email);
    // Any model made before the sign-in is dropped and a new one built, so the model under test
    // starts with the session already in place.
    rig.app.model.reset();
    rig.app.makeModel();
    QVERIFY(rig.app.account->session());
    rig.makePage();
    rig.model().setSignedInEmail(email);
    rig.show();
    // The state label reads "Signed in" for both data rows, so it cannot depend on an e-mail being
    // known. Only the address label follows the optional.
    QCOMPARE(rig.find<QLabel>(QStringLiteral("accountState"))->text(), QStringLiteral("Signed in"));
    QVERIFY(!rig.find(QStringLiteral("signIn"))->isVisible());
    QVERIFY(rig.find(QStringLiteral("signOut"))->isVisible());
    QCOMPARE(rig.find<QLabel>(QStringLiteral("accountEmail"))->isVisible(), email.has_value());

    clickRail(rig, QStringLiteral("signOut"));
    QVERIFY(!rig.app.account->session());
    QVERIFY(!rig.model().signedInEmail());
    // Signing out must also leave the dictation mode at onDevice, besides ending the session and
    // forgetting the address.
    QVERIFY(rig.model().mode() == DictationMode::onDevice);
    QCOMPARE(rig.find<QLabel>(QStringLiteral("accountState"))->text(), QStringLiteral("Not signed in"));
    QVERIFY(rig.find(QStringLiteral("signIn"))->isVisible());
    QCOMPARE(rig.find<AccountAvatar>(QStringLiteral("avatar"))->initial(), std::nullopt);
}

void TestSettingsStatusColumn::signInOpensOnlyAnHttpsPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("opens");
    QTest::newRow("the https sign-in page") << "https://mirvane.example/login?from=app" << true;
    QTest::newRow("a plain http page") << "http://mirvane.example/login" << false;
    QTest::newRow("a local file") << "file:///tmp/login.html" << false;
    // The scheme alone is not enough: this URL is https, but its host is empty, and it must not
    // open.
    QTest::newRow("https without a host") << "https:///login" << false;
}

void TestSettingsStatusColumn::signInOpensOnlyAnHttpsPage()
{
    QFETCH(QString, page);
    QFETCH(bool, opens);
    // Declared before the fixture and so destroyed after it, which keeps the URL handlers in place
    // for as long as the page lives.
    Browser browser;
    // The braces matter: with parentheses this line would declare a function taking a QUrl named
    // `page`.
    SettingsFixture rig {QUrl(page)};
    rig.makePage();
    rig.show();
    // Beside its title the row takes no click.
    auto* signIn = rig.find<RailActionButton>(QStringLiteral("signIn"));
    // Four pixels from the right edge lies outside the row's symbol and title, so the count must
    // still be 0 after this click.
    QTest::mouseClick(signIn, Qt::LeftButton, {}, QPoint(signIn->width() - 4, signIn->height() / 2));
    QCOMPARE(browser.opened.size(), 0);
    clickRail(rig, QStringLiteral("signIn"));
    QCOMPARE(browser.opened.size(), opens ? 1 : 0);
    if (opens) {
        const QUrl opened = browser.opened.first();
        QCOMPARE(opened.host(), QStringLiteral("mirvane.example"));
        // The hand-off challenge travels with the page.
        QVERIFY(QUrlQuery(opened).hasQueryItem(QStringLiteral("challenge")));
        // The page's own query survives the added challenge: "from=app" is still readable next to
        // it.
        QCOMPARE(QUrlQuery(opened).queryItemValue(QStringLiteral("from")), QStringLiteral("app"));
    }
}

void TestSettingsStatusColumn::longEmailIsCutInTheMiddle()
{
    SettingsFixture rig;
    rig.makePage();
    const QString email = QStringLiteral("a.very.long.name.that.goes.on.and.on@a-rather-long-domain.example.com");
    rig.model().setSignedInEmail(email);
    rig.show(760);
    const QString shown = rig.find<QLabel>(QStringLiteral("accountEmail"))->text();
    // The label's text itself holds the ellipsis. Checking both ends as well rules out a cut at
    // the start or the end, which would lose "a.very" or ".com".
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.startsWith(QStringLiteral("a.very")));
    QVERIFY(shown.endsWith(QStringLiteral(".com")));
    QVERIFY(!shown.contains(QLatin1Char('\n')));
}

// The Q_OBJECT classes are defined in this .cpp file, so the moc output has to be included below,
// after their definitions.
QTEST_MAIN(TestSettingsStatusColumn)
#include "TestSettingsStatusColumn.moc"
