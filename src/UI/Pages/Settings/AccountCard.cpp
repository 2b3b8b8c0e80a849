/*
 * Shows who is signed in and starts signing in or out. The account manager's session decides the
 * wording and which of the two buttons is visible, while the app model supplies the e-mail.
 * Signing out updates the manager first and the model second; the model's e-mail signal then
 * refreshes the card. The e-mail is shortened again on each refresh and resize.
 */
#include "UI/Pages/Settings/AccountCard.h"

#include "Backend/AccountManager.h"
#include "Platform/Foundation/Log.h"
#include "UI/AppModel.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/Settings/AccountAvatar.h"
#include "UI/Pages/Settings/RailActionButton.h"
#include "UI/Pages/Settings/SettingsSectionLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

AccountCard::AccountCard(AppModel& model, AccountManager& account, QWidget* parent)
    : StatusCard(Theme::orangeWash, 0.93, Theme::orange.at(0.22), QMargins(18, 18, 18, 2), parent)
    , m_model(model)
    , m_account(account)
{
    setObjectName(QStringLiteral("account"));
    body()->addWidget(new SettingsSectionLabel(tr("Account"), QStringLiteral("person"), Theme::orange, this));
    body()->addSpacing(14);
    auto* identity = new QHBoxLayout;
    identity->setSpacing(12);
    m_avatar = new AccountAvatar(this);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    identity->addWidget(m_avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_state = new PageLabel({}, ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, this);
    m_state->setObjectName(QStringLiteral("accountState"));
    texts->addWidget(m_state);
    m_email = new PageLabel({}, ThemeFonts::sans(11), Theme::muted, false, this);
    m_email->setObjectName(QStringLiteral("accountEmail"));
    m_email->setMinimumWidth(0);
    // The label's text must not influence the card's width. Otherwise a long address would widen
    // the column instead of being shortened to fit it.
    m_email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_email);
    identity->addLayout(texts, 1);
    body()->addLayout(identity);
    body()->addSpacing(12);

    m_signOut = new RailActionButton(
        QStringLiteral("rectangle.portrait.and.arrow.right"), tr("Sign out"), Theme::orange.at(0.16), this);
    m_signOut->setObjectName(QStringLiteral("signOut"));
    m_signOut->setToolTip(tr("Sign out of mirvane"));
    connect(m_signOut, &QAbstractButton::clicked, this, &AccountCard::signOut);
    body()->addWidget(m_signOut);
    m_signIn = new RailActionButton(QStringLiteral("person.crop.circle"), tr("Sign in"), Theme::orange.at(0.16), this);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setToolTip(tr("Opens the Mirvane website in your browser to sign in"));
    connect(m_signIn, &QAbstractButton::clicked, this, &AccountCard::signIn);
    body()->addWidget(m_signIn);

    connect(&m_model, &AppModel::signedInEmailChanged, this, &AccountCard::refresh);
    refresh();
}

// Empty parts are skipped, so "@bo" gives "B". A lone "@" leaves no parts and falls back to the
// whole text, giving "@"; empty input gives an empty string.
QString AccountCard::emailInitial(const QString& email)
{
    const QStringList pieces = email.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    const QString name = pieces.isEmpty() ? email : pieces.first();
    if (name.isEmpty())
        return {};
    // Cuts at a grapheme boundary, because one visible character may span several UTF-16 units,
    // such as a letter with a combining accent. Taking a single unit could split it.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

bool AccountCard::isOpenableSignInPage(const QUrl& url)
{
    // QUrl stores the scheme in lower case, so an address written with "HTTPS" passes as well.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

void AccountCard::signIn()
{
    const QUrl page = m_account.beginSignIn();
    // The address may come from the environment; the browser only ever gets an https page.
    if (!isOpenableSignInPage(page)) {
        mlog(QStringLiteral("✗ sign-in page not opened — it is not an https address"));
        return;
    }
    QDesktopServices::openUrl(page);
}

void AccountCard::signOut()
{
    m_account.signOut();
    // Read only after the sign-out, so the model receives what the manager now holds: no e-mail
    // when the session is gone.
    const std::optional<UserSession>& session = m_account.session();
    m_model.setSignedInEmail(session ? session->email : std::nullopt);
    // Dictation is set to on-device mode whichever mode was in use before.
    m_model.setMode(DictationMode::onDevice);
}

void AccountCard::refresh()
{
    // An account may have no e-mail: who is signed in is the session's to say.
    const bool signedIn = m_account.session().has_value();
    const std::optional<QString>& email = m_model.signedInEmail();
    // No e-mail gives no initial and so the person symbol, even while a session exists.
    m_avatar->setInitial(email ? std::optional<QString>(emailInitial(*email)) : std::nullopt);
    m_state->setText(signedIn ? QStringLiteral("Signed in") : QStringLiteral("Not signed in"));
    m_email->setVisible(email.has_value());
    // The tooltip carries the full address, since the label may show a shortened one.
    m_email->setToolTip(email.value_or(QString()));
    elideEmail();
    m_signOut->setVisible(signedIn);
    m_signIn->setVisible(!signedIn);
}

void AccountCard::elideEmail()
{
    // One line, cut in the middle so that both the name and the domain stay readable.
    const QString email = m_model.signedInEmail().value_or(QString());
    // Starts from the model's address, not from the label's text, so characters cut at a narrow
    // width return when the card grows.
    m_email->setText(m_email->fontMetrics().elidedText(email, Qt::ElideMiddle, std::max(0, m_email->width())));
}

void AccountCard::resizeEvent(QResizeEvent* event)
{
    StatusCard::resizeEvent(event);
    // The first refresh runs in the constructor, before the layout has given the label its width,
    // so the text has to be fitted again here.
    elideEmail();
}
