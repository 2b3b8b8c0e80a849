#include "UI/Pages/Styles/AppChipActions.h"

#include "UI/AppModel.h"
#include "UI/Kit/Eyebrow.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/RowButton.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeStyleSheets.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace ChipActions {

std::optional<StyleTab> currentTab(const FormattingProfile& profile)
{
    for (const StyleTab tab : StyleTabs::all()) {
        if (StyleTabs::category(tab) == profile.category)
            return tab;
    }
    return std::nullopt;
}

void move(AppModel& model, const FormattingProfile& profile, StyleTab tab)
{
    model.setProfileCategory(profile.id, StyleTabs::category(tab).value_or(StyleCategory::other));
}

void toggle(AppModel& model, const FormattingProfile& profile)
{
    model.setProfileEnabled(profile.id, !profile.isEnabled);
}

void remove(AppModel& model, const FormattingProfile& profile)
{
    model.removeProfile(profile.id);
}

QString destinationSymbol(StyleTab tab)
{
    switch (tab) {
    case StyleTab::messages:
        return QStringLiteral("bubble.left.and.bubble.right");
    case StyleTab::work:
        return QStringLiteral("briefcase");
    case StyleTab::code:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case StyleTab::notes:
        return QStringLiteral("house");
    case StyleTab::other:
    case StyleTab::everywhere:
        break;
    }
    return QStringLiteral("square.grid.2x2");
}

} // namespace ChipActions

AppChipActions::AppChipActions(AppModel& model, const FormattingProfile& profile, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_profile(profile)
{
    setObjectName(QStringLiteral("chipActions"));
    setFixedWidth(208);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 8);
    header->setSpacing(8);
    header->addWidget(new ThemeLabel(profile.name, ThemeFonts::sans(12.5, QFont::DemiBold), Theme::ink));
    header->addStretch(1);
    const std::optional<StyleTab> tab = ChipActions::currentTab(profile);
    auto* tabTitle = new ThemeLabel(tab ? StyleTabs::title(*tab) : QString(), ThemeFonts::sans(10.5), Theme::muted);
    tabTitle->setObjectName(QStringLiteral("chipActionsTab"));
    header->addWidget(tabTitle);
    column->addLayout(header);

    auto* caption = new Eyebrow(QStringLiteral("Move to"));
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(10, 0, 10, 3);
    captionRow->addWidget(caption);
    column->addLayout(captionRow);

    for (const StyleTab destination : StyleTabs::destinations(profile.category)) {
        addRow(StyleTabs::title(destination), ChipActions::destinationSymbol(destination), false, [this, destination] {
            ChipActions::move(m_model, m_profile, destination);
            Q_EMIT moved(destination);
        });
    }
    auto* lineRow = new QHBoxLayout;
    lineRow->setContentsMargins(6, 5, 6, 5);
    auto* line = new RoundedPanel(0, Theme::hairline, FixedColor::clear);
    line->setFixedHeight(1);
    lineRow->addWidget(line);
    column->addLayout(lineRow);
    addRow(profile.isEnabled ? QStringLiteral("Turn off") : QStringLiteral("Turn on"),
        profile.isEnabled ? QStringLiteral("pause.circle") : QStringLiteral("play.circle"), false,
        [this] { ChipActions::toggle(m_model, m_profile); });
    addRow(
        QStringLiteral("Remove"), QStringLiteral("trash"), true, [this] { ChipActions::remove(m_model, m_profile); });
}

void AppChipActions::addRow(const QString& title, const QString& symbol, bool destructive, std::function<void()> action)
{
    auto* row = new RowButton({title, symbol, QString(), destructive ? Theme::signal : Theme::ink});
    row->setObjectName(QStringLiteral("chipActionRow"));
    connect(row, &MirvaneButton::clicked, this, [this, action = std::move(action)] {
        action();
        Q_EMIT finished();
    });
    static_cast<QVBoxLayout*>(layout())->addWidget(row);
    m_rows << row;
}

QStringList AppChipActions::rowTitles() const
{
    QStringList titles;
    for (const RowButton* row : m_rows)
        titles << row->title();
    return titles;
}

void AppChipActions::press(const QString& title)
{
    for (RowButton* row : std::as_const(m_rows)) {
        if (row->title() == title) {
            row->click();
            return;
        }
    }
}

namespace AppChipMenu {

QMenu* make(AppModel& model, const FormattingProfile& profile, std::function<void(StyleTab)> onMove, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (parent)
        menu->setStyleSheet(ThemeStyleSheets::menu(ThemeStyleSheets::pageMenuColors(*parent)));
    // A dressed menu draws a section as a bare line: the name is a title row instead.
    menu->addAction(profile.name)->setEnabled(false);
    QMenu* moveMenu = menu->addMenu(QStringLiteral("Move to"));
    for (const StyleTab tab : StyleTabs::destinations(profile.category)) {
        QObject::connect(
            moveMenu->addAction(StyleTabs::title(tab)), &QAction::triggered, menu, [&model, profile, onMove, tab] {
                ChipActions::move(model, profile, tab);
                onMove(tab);
            });
    }
    QObject::connect(menu->addAction(profile.isEnabled ? QStringLiteral("Turn off") : QStringLiteral("Turn on")),
        &QAction::triggered, menu, [&model, profile] { ChipActions::toggle(model, profile); });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Remove")), &QAction::triggered, menu,
        [&model, profile] { ChipActions::remove(model, profile); });
    return menu;
}

} // namespace AppChipMenu
