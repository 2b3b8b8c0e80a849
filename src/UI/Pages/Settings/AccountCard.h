#pragma once

#include "UI/Pages/Settings/StatusCard.h"

#include <QUrl>

#include <optional>

class AccountAvatar;
class AccountManager;
class AppModel;
class PageLabel;
class RailActionButton;

// The status column's account card: "Signed in" (with the e-mail when the account has one) and
// "Sign out" while a session exists, or "Not signed in" with "Sign in", which opens the sign-in
// page in the browser.
class AccountCard final : public StatusCard
{
    Q_OBJECT

public:
    AccountCard(AppModel& model, AccountManager& account, QWidget* parent = nullptr);

    // The avatar's letter: the first character of the part before the first "@", upper-cased.
    static QString emailInitial(const QString& email);
    // Only an https page with a host is opened in the browser.
    static bool isOpenableSignInPage(const QUrl& url);

    void signIn();
    void signOut();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void elideEmail();

    AppModel& m_model;
    AccountManager& m_account;
    AccountAvatar* m_avatar = nullptr;
    PageLabel* m_state = nullptr;
    PageLabel* m_email = nullptr;
    RailActionButton* m_signIn = nullptr;
    RailActionButton* m_signOut = nullptr;
};
