/*
 * Builds one switch row and keeps it in step with two sources, the model's start-at-login value
 * and the place the program runs from. A click goes to the actions object, which changes the
 * model; the model's signal then leads back to refresh, which writes the switch and the note. The
 * install location is asked for on each refresh and not stored.
 */
#include "UI/Pages/Settings/StartupSection.h"

#include "UI/AppModel.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/Settings/SettingsBlocks.h"
#include "UI/Pages/Settings/SettingsSectionLabel.h"
#include "UI/Pages/Settings/StartAtLoginActions.h"
#include "UI/Theme/Theme.h"

#include <QVBoxLayout>

// The click handler keeps a reference to actions, so that object must outlive the section. An
// empty installLocation is replaced by currentInstallLocation, which lets refresh call it without
// a check.
StartupSection::StartupSection(
    AppModel& model, StartAtLoginActions& actions, std::function<InstallLocation()> installLocation, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_installLocation(installLocation ? std::move(installLocation) : currentInstallLocation)
{
    setObjectName(QStringLiteral("startupSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SettingsSectionLabel(tr("Startup"), QStringLiteral("power"), Theme::forest, this));
    SettingsBlocks::SwitchRow row = SettingsBlocks::switchRow(QStringLiteral("Start at Login"),
        QStringLiteral("Mirvane comes back on its own after a restart, straight to the status area."),
        explanation(InstallLocation::applications), Theme::forest,
        QStringLiteral("Opens Mirvane automatically when you log in"));
    m_switch = row.toggle;
    m_switch->setObjectName(QStringLiteral("startAtLogin"));
    // The cast is unchecked, so the note that switchRow returns has to be a PageLabel.
    m_explanation = static_cast<PageLabel*>(row.note);
    m_explanation->setObjectName(QStringLiteral("startAtLoginExplanation"));
    // Qt emits clicked for a user's click but not for setChecked, so refresh can write the switch
    // without starting another change.
    connect(m_switch, &QAbstractButton::clicked, this, [&actions](bool on) { actions.set(on); });
    SettingsBlocks::addRow(*column, row.row, 22);

    connect(&m_model, &AppModel::startAtLoginChanged, this, &StartupSection::refresh);
    refresh();
}

QString StartupSection::explanation(InstallLocation location)
{
    if (!canStartAtLogin(location))
        return QStringLiteral("Install Mirvane to use this — your desktop can't bring it back from where it's running "
                              "now.");
    return QStringLiteral("You can also change this in your desktop's startup applications settings.");
}

void StartupSection::refresh()
{
    const InstallLocation location = m_installLocation();
    // The switch keeps following the model while it is disabled, so under InstallLocation::dmg it
    // can be greyed out and still on.
    m_switch->setChecked(m_model.startAtLogin());
    m_switch->setEnabled(canStartAtLogin(location));
    m_explanation->setText(explanation(location));
}

void StartupSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
}
