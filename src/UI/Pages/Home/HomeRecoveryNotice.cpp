/*
 * Shows a notice on the home page while the shortcut needs recovery, and hides itself otherwise.
 * The model's shortcutRecovery is the only input: its change signal leads to refresh, which looks
 * up the texts through notice and the matching button through makeAction, then hands both to one
 * reused card. The buttons only start something outside, a relaunch or the desktop's settings, and
 * the notice changes when the model reports a new state.
 */
#include "UI/Pages/Home/HomeRecoveryNotice.h"

#include "Permissions/PermissionsManager.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Pages/Home/HomeNoticeCard.h"

#include <QVBoxLayout>

HomeRecoveryNotice::HomeRecoveryNotice(const ControlPageServices& services, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("homeRecoveryNotice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new HomeNoticeCard(this);
    layout->addWidget(m_card);
    connect(&m_services.model, &AppModel::shortcutRecoveryChanged, this, &HomeRecoveryNotice::refresh);
    // Called once by hand, because a recovery already pending in the model will not send a change
    // signal for this new widget.
    refresh();
}

// An empty result means there is nothing to show, and refresh uses it to decide on visibility. A
// new recovery state needs a case here and one in makeAction.
std::optional<HomeRecoveryNotice::Notice> HomeRecoveryNotice::notice(std::optional<ShortcutRecovery> recovery)
{
    if (!recovery)
        return std::nullopt;
    switch (*recovery) {
    case ShortcutRecovery::secureInput:
        return Notice {QStringLiteral("lock.circle"), QStringLiteral("Your shortcut is waiting on another app"),
            QStringLiteral("A password field, Terminal, or a password manager is holding the keyboard right now. "
                           "Finish there and the shortcut wakes up on its own — no restart needed.")};
    case ShortcutRecovery::relaunchRequired:
        return Notice {QStringLiteral("arrow.clockwise.circle"),
            QStringLiteral("Restart Mirvane to turn on your shortcut"),
            QStringLiteral("The desktop hasn’t activated keyboard access yet. Restart Mirvane to try again. Your "
                           "permissions and settings are kept — this takes a second.")};
    case ShortcutRecovery::relaunchDidNotHelp:
        return Notice {QStringLiteral("exclamationmark.triangle"), QStringLiteral("The shortcut still can't start"),
            QStringLiteral("A restart didn't fix it. In Settings › Accessibility, turn assistive technologies off and "
                           "on again, then quit and reopen Mirvane.")};
    case ShortcutRecovery::shortcutInUse:
        return Notice {QStringLiteral("exclamationmark.triangle"), QStringLiteral("Another app holds your shortcut"),
            QStringLiteral("Another app already uses this key combination, so Mirvane can't hear it. Pick a "
                           "different shortcut on the Shortcuts page.")};
    }
    // Reached only by a value outside the cases above. Leaving out a default lets compilers warn
    // when a new enumerator is not handled.
    return std::nullopt;
}

// Returns a new button without a parent, which refresh passes straight to the card, or null for
// the states that are not resolved from here.
QWidget* HomeRecoveryNotice::makeAction(ShortcutRecovery recovery)
{
    switch (recovery) {
    case ShortcutRecovery::relaunchRequired: {
        auto* restart = new MirvaneButton(
            QStringLiteral("Restart Mirvane"), MirvaneButtonVariant::primary, MirvaneButtonSize::compact);
        restart->setObjectName(QStringLiteral("restartButton"));
        restart->setToolTip(QStringLiteral("Quits and reopens Mirvane so the shortcut can start"));
        restart->setAccessibleName(QStringLiteral("Restart Mirvane to turn on the shortcut"));
        connect(restart, &QAbstractButton::clicked, this, [this] {
            // The callback is optional; while it is unset a click does nothing.
            if (m_services.model.onRelaunchRequested)
                m_services.model.onRelaunchRequested();
        });
        return restart;
    }
    case ShortcutRecovery::relaunchDidNotHelp: {
        auto* settings = new MirvaneButton(
            QStringLiteral("Open Settings"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact);
        settings->setObjectName(QStringLiteral("openSettingsButton"));
        settings->setToolTip(QStringLiteral("Opens the Accessibility settings of the desktop"));
        settings->setAccessibleName(QStringLiteral("Open Settings"));
        connect(settings, &QAbstractButton::clicked, this, [this] {
            m_services.permissions.openSettings(QString::fromLatin1(PermissionsManager::accessibilityAnchor));
        });
        return settings;
    }
    // Both are settled elsewhere: in the app holding the keyboard, or on the Shortcuts page. Their
    // notices therefore carry text only.
    case ShortcutRecovery::secureInput:
    case ShortcutRecovery::shortcutInUse:
        break;
    }
    return nullptr;
}

void HomeRecoveryNotice::refresh()
{
    const std::optional<ShortcutRecovery> recovery = m_services.model.shortcutRecovery();
    const std::optional<Notice> shown = notice(recovery);
    // Set before the early return, so that a state that went away and came back is shown again
    // even though the card's content is left alone.
    setVisible(shown.has_value());
    // Skips rebuilding the card for a state it already displays. m_shown is not cleared on hiding:
    // secureInput, then none, then secureInput again reuses the existing content.
    if (!shown || recovery == m_shown)
        return;
    m_shown = recovery;
    // Dereferencing recovery is valid here, because notice gives a result only when there is one.
    // The button is made after the check, so none is created without being handed to the card.
    m_card->setContent(shown->symbol, shown->title, shown->message, makeAction(*recovery));
}
