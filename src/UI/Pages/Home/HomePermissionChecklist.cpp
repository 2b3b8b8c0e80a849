/*
 * Shows the microphone and accessibility permissions as two rows, with a line above that counts
 * those still missing. The constructor has buildRow() create both rows, connects their buttons and
 * ends with refresh(). From then on, changes in the model's permission flags call refresh(), which
 * reduces the flags of a permission to one RowState and lets refreshRow() apply it to the icon,
 * the label and the button. A click asks for the permission and leaves the row alone; the row
 * changes when the model's flags do.
 */
#include "UI/Pages/Home/HomePermissionChecklist.h"

#include "Permissions/PermissionsManager.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomePageLayout.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// This title is also a key: refreshRow() compares against it to tell the two rows apart, so the
// two titles must differ.
const QString microphoneTitle = QStringLiteral("Microphone");
const QString accessibilityTitle = QStringLiteral("Accessibility");
const QString microphoneSymbol = QStringLiteral("mic");
const QString accessibilitySymbol = QStringLiteral("cursorarrow.motionlines");

QWidget* divider(QWidget* parent)
{
    // A panel with no corner radius and a clear edge, fixed to a height of 1, serves as a line
    // across the card.
    auto* line = new RoundedPanel(0, Theme::edgeSoft, FixedColor::clear, parent);
    line->setFixedHeight(1);
    return line;
}

} // namespace

HomePermissionChecklist::HomePermissionChecklist(
    const ControlPageServices& services, std::function<void()> openSettings, QWidget* parent)
    : RoundedPanel(20, Theme::surface, Theme::edgeSoft, parent)
    , m_services(services)
    , m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("homePermissionChecklist"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 17);
    header->setSpacing(13);
    header->addWidget(
        new SymbolBadge(QStringLiteral("checklist"), 17, Theme::forest, 38, Theme::forest.at(0.09), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* title = new ThemeLabel(QStringLiteral("Finish setting up"),
        trackedFont(ThemeFonts::sans(18, QFont::DemiBold), -0.25), Theme::graphite, this);
    title->setSelectable(true);
    m_count = new ThemeLabel(QString(), ThemeFonts::sans(11.5), Theme::graphiteMuted, this);
    m_count->setObjectName(QStringLiteral("checklistCount"));
    m_count->setSelectable(true);
    texts->addWidget(title);
    texts->addWidget(m_count);
    header->addLayout(texts, 1);
    // 8 - 13 = -5 offsets the layout's own spacing, for a gap of 8 before the button.
    header->addSpacing(8 - header->spacing());
    m_details = new MirvaneButton(
        QStringLiteral("Details"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact, this);
    m_details->setObjectName(QStringLiteral("checklistDetails"));
    m_details->setToolTip(QStringLiteral("Open permission details in Settings"));
    m_details->setAccessibleName(QStringLiteral("Permission details"));
    connect(m_details, &QAbstractButton::clicked, this, [this] {
        if (m_openSettings)
            m_openSettings();
    });
    header->addWidget(m_details);
    column->addLayout(header);

    column->addWidget(divider(this));
    // buildRow() appends its row to the card's layout itself, so the order of these calls and the
    // dividers is the order on screen.
    m_microphone = buildRow(QStringLiteral("microphone"), microphoneTitle, QStringLiteral("Hear your voice"));
    column->addWidget(divider(this));
    m_accessibility = buildRow(QStringLiteral("accessibility"), accessibilityTitle,
        QStringLiteral("Type into the focused app and use your shortcut anywhere"));

    // Connected after both buildRow() calls, because the buttons do not exist before them.
    connect(m_microphone.button, &QAbstractButton::clicked, this, [this] { m_services.model.grantMic(); });
    connect(m_accessibility.button, &QAbstractButton::clicked, this, [this] {
        // The request goes first, so that the model's refresh can pick up an answer that is
        // already there.
        m_services.permissions.requestAccessibility();
        m_services.model.refreshPermissions();
    });
    AppModel& model = m_services.model;
    for (auto signal :
        {&AppModel::micGrantedChanged, &AppModel::accessibilityGrantedChanged, &AppModel::micNeedsSettingsChanged,
            &AppModel::accessibilityNeedsSettingsChanged, &AppModel::micRequestInFlightChanged})
        connect(&model, signal, this, &HomePermissionChecklist::refresh);
    refresh();
}

// Reduces three flags to one state, with the earlier tests taking precedence. A granted permission
// hides a stale request or settings flag, and a running request hides needsSettings. With none of
// them set, the row simply asks.
HomePermissionChecklist::RowState HomePermissionChecklist::rowState(bool granted, bool requesting, bool needsSettings)
{
    if (granted)
        return RowState::granted;
    if (requesting)
        return RowState::requesting;
    return needsSettings ? RowState::needsSettings : RowState::ask;
}

// Adds the plural ending for every number but 1: 1 gives "1 permission left", while 2 gives "2
// permissions left" and 0 gives "0 permissions left".
QString HomePermissionChecklist::countLine(int missing)
{
    return QString::number(missing) + QStringLiteral(" permission") + (missing == 1 ? QString() : QStringLiteral("s"))
        + QStringLiteral(" left · granted once");
}

// Creates the parts of a row under one row widget, which owns them; the returned Row just points
// to the parts that change later. Icon symbol and button text stay empty until refreshRow() sets
// them. It uses the card's layout, so the constructor must have created that first.
HomePermissionChecklist::Row HomePermissionChecklist::buildRow(
    const QString& name, const QString& title, const QString& detail)
{
    auto* rowWidget = new QWidget(this);
    rowWidget->setObjectName(QStringLiteral("permissionRow-") + name);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 13, 0, 13);
    row->setSpacing(12);
    Row made;
    made.icon = new SymbolBadge(QString(), 12, Theme::graphiteSoft, 28, Theme::graphite.at(0.055), rowWidget);
    row->addWidget(made.icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new ThemeLabel(title, ThemeFonts::sans(13, QFont::DemiBold), Theme::graphite, rowWidget);
    titleLabel->setSelectable(true);
    auto* detailLabel = new ThemeLabel(detail, ThemeFonts::sans(11.5), Theme::graphiteMuted, rowWidget);
    detailLabel->setWordWrap(true);
    detailLabel->setSelectable(true);
    texts->addWidget(titleLabel);
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    row->addSpacing(8 - row->spacing());
    made.granted
        = new ThemeLabel(QStringLiteral("Granted"), ThemeFonts::sans(10.5, QFont::DemiBold), Theme::forest, rowWidget);
    made.granted->setObjectName(QStringLiteral("grantedLabel"));
    made.button = new MirvaneButton(QString(), MirvaneButtonVariant::primary, MirvaneButtonSize::compact, rowWidget);
    made.button->setObjectName(QStringLiteral("permissionButton"));
    // Label and button sit side by side in the layout, but refreshRow() shows just one of them at
    // a time.
    row->addWidget(made.granted);
    row->addWidget(made.button);
    layout()->addWidget(rowWidget);
    return made;
}

void HomePermissionChecklist::refresh()
{
    const AppModel& model = m_services.model;
    // Each missing permission adds 1, so the count runs from 0 to 2.
    m_count->setText(countLine(int(!model.micGranted()) + int(!model.accessibilityGranted())));
    refreshRow(m_microphone, microphoneTitle, microphoneSymbol,
        rowState(model.micGranted(), model.micRequestInFlight(), model.micNeedsSettings()));
    refreshRow(m_accessibility, accessibilityTitle, accessibilitySymbol,
        rowState(model.accessibilityGranted(), false, model.accessibilityNeedsSettings()));
}

// Sets every changing part anew, whatever the row showed before, so a permission that is withdrawn
// turns the row back from the check mark to its own symbol and button.
void HomePermissionChecklist::refreshRow(Row& row, const QString& title, const QString& symbol, RowState state)
{
    const bool granted = state == RowState::granted;
    row.icon->setSymbol(granted ? QStringLiteral("checkmark") : symbol);
    row.icon->setColors(
        granted ? Theme::surface : Theme::graphiteSoft, granted ? Theme::forest : Theme::graphite.at(0.055));
    row.granted->setVisible(granted);
    row.button->setVisible(!granted);
    const AppModel& model = m_services.model;
    // Read from the model again because a state of requesting no longer tells whether settings are
    // needed, and the accessible name below uses the action title in that state too.
    const bool needsSettings = title == microphoneTitle ? model.micNeedsSettings() : model.accessibilityNeedsSettings();
    const QString actionTitle = needsSettings ? QStringLiteral("Open Settings") : QStringLiteral("Allow");
    row.button->setText(state == RowState::requesting ? QStringLiteral("Waiting…") : actionTitle);
    // Disabled while a request runs, so that a second click cannot start another one.
    row.button->setEnabled(state != RowState::requesting);
    // Both buttons may read "Allow", so the permission's title is added for screen readers, as in
    // "Allow Microphone".
    row.button->setAccessibleName(actionTitle + QLatin1Char(' ') + title);
}
