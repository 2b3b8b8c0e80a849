/*
 * Shows two permission rows whose state comes entirely from the model. The buttons start a
 * request, the model's change signals call refresh, and refresh hands each row's flags to show,
 * which picks between check mark and button. No permission state is stored in the card, so a row
 * changes only after the model has reported something new.
 */
#include "UI/Pages/Settings/SystemAccessCard.h"

#include "Permissions/PermissionsManager.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Pages/Settings/RailActionButton.h"
#include "UI/Pages/Settings/SettingsSectionLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The accessibility handler keeps a reference to permissions, so the manager must outlive the
// card.
SystemAccessCard::SystemAccessCard(AppModel& model, PermissionsManager& permissions, QWidget* parent)
    : StatusCard(Theme::amberWash, 0.96, Theme::amber.at(0.28), QMargins(18, 20, 18, 4), parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("systemAccess"));
    body()->addWidget(new SettingsSectionLabel(tr("System access"), QStringLiteral("lock"), Theme::amber, this));
    body()->addSpacing(14);
    body()->addWidget(new PageLabel(QStringLiteral("Mirvane needs these permissions to work reliably."),
        ThemeFonts::sans(12.5), Theme::inkSoft, true, this));
    body()->addSpacing(22);

    // Each call appends its row to the body at once, so the order of these calls and of the
    // spacings between them is the order on screen.
    m_microphone = permissionRow(QStringLiteral("Microphone"), QStringLiteral("Hear your voice"), QStringLiteral("mic"),
        [this] { m_model.grantMic(); });
    m_microphone.action->setObjectName(QStringLiteral("microphoneAction"));
    body()->addSpacing(18);
    m_accessibility = permissionRow(QStringLiteral("Accessibility"),
        QStringLiteral("Paste into the focused app and use shortcuts anywhere"), QStringLiteral("accessibility"),
        [this, &permissions] {
            permissions.requestAccessibility();
            // The accessibility request goes to the manager and not through the model, so the
            // model is told to read the permissions again; the microphone request is left to the
            // model itself.
            m_model.refreshPermissions();
        });
    m_accessibility.action->setObjectName(QStringLiteral("accessibilityAction"));

    body()->addSpacing(8);
    auto* recheck = new RailActionButton(
        QStringLiteral("arrow.clockwise"), tr("Refresh permissions"), Theme::amber.at(0.18), this);
    recheck->setObjectName(QStringLiteral("refreshPermissions"));
    recheck->setToolTip(tr("Re-check after granting in your desktop's settings"));
    connect(recheck, &QAbstractButton::clicked, this, [this] { m_model.refreshPermissions(); });
    body()->addWidget(recheck);

    // The list deduces a single pointer type, so a signal with other parameters would not compile
    // here and needs its own connect.
    for (auto signal :
        {&AppModel::micGrantedChanged, &AppModel::micNeedsSettingsChanged, &AppModel::micRequestInFlightChanged,
            &AppModel::accessibilityGrantedChanged, &AppModel::accessibilityNeedsSettingsChanged})
        connect(&m_model, signal, this, &SystemAccessCard::refresh);
    // The buttons are created without text and both marks start out visible, so this first call is
    // needed before the card is shown.
    refresh();
}

QString SystemAccessCard::actionTitle(bool needsSettings, bool isRequesting)
{
    // A running request wins over the settings hint: with both flags true the button reads
    // "Waiting…".
    if (isRequesting)
        return QStringLiteral("Waiting…");
    return needsSettings ? QStringLiteral("Open Settings") : QStringLiteral("Allow");
}

SystemAccessCard::PermissionRow SystemAccessCard::permissionRow(
    const QString& name, const QString& detail, const QString& icon, std::function<void()> action)
{
    PermissionRow made;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* badge = new PagePanel(Theme::amberWash, FixedColor::clear, 21, this);
    badge->setFixedSize(42, 42);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new PictogramView(PictogramFamily::settings, icon, 15, Theme::inkSoft, QSize(20, 20), badge),
        0, Qt::AlignCenter);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new PageLabel(name, ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, this));
    texts->addWidget(new PageLabel(detail, ThemeFonts::sans(11), Theme::muted, true, this));
    row->addLayout(texts, 1);
    made.check = new PictogramView(PictogramFamily::settings, QStringLiteral("checkmark.circle.fill"), 16,
        Theme::forestBright, QSize(20, 20), this);
    // The mark is only a picture; its spoken name says what it means, such as "Microphone
    // granted".
    made.check->setAccessibleName(name + QStringLiteral(" granted"));
    row->addWidget(made.check);
    made.action = new MirvaneButton(QString(), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact, this);
    // Both rows can read "Allow" at the same time, so the permission's name tells the buttons
    // apart for a screen reader.
    made.action->setAccessibleName(name);
    // The callback is moved into the connection, which keeps it alive after this method returns.
    connect(made.action, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    row->addWidget(made.action);
    body()->addLayout(row);
    // The result holds plain pointers; the widgets belong to the card as their Qt parent.
    return made;
}

void SystemAccessCard::show(PermissionRow& row, bool granted, bool needsSettings, bool isRequesting)
{
    row.check->setVisible(granted);
    // Exactly one of the two is visible, and the hidden one takes no room in the row.
    row.action->setVisible(!granted);
    row.action->setText(actionTitle(needsSettings, isRequesting));
    // Disabling the button while a request runs keeps a second click from starting another one.
    row.action->setEnabled(!isRequesting);
}

void SystemAccessCard::refresh()
{
    show(m_microphone, m_model.micGranted(), m_model.micNeedsSettings(), m_model.micRequestInFlight());
    // Accessibility has no in-flight state in the model, so false is passed and its button never
    // reads "Waiting…".
    show(m_accessibility, m_model.accessibilityGranted(), m_model.accessibilityNeedsSettings(), false);
}
