#pragma once

#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/StyleTab.h"

#include <QWidget>

#include <optional>

class AppModel;
class QMenu;
class RowButton;

// What can be done to a profile from its chip: move it to another tab, switch it, remove it.
namespace ChipActions {

// The tab of the profile's category.
std::optional<StyleTab> currentTab(const FormattingProfile& profile);
void move(AppModel& model, const FormattingProfile& profile, StyleTab tab);
void toggle(AppModel& model, const FormattingProfile& profile);
void remove(AppModel& model, const FormattingProfile& profile);
// The symbol of a "Move to" row.
QString destinationSymbol(StyleTab tab);

} // namespace ChipActions

// The chip's popover: the profile's name and tab, a "Move to" row per other tab, then
// "Turn off"/"Turn on" and "Remove". Every row acts, then reports finished.
class AppChipActions : public QWidget
{
    Q_OBJECT

public:
    AppChipActions(AppModel& model, const FormattingProfile& profile, QWidget* parent = nullptr);

    // The rows' titles, in order.
    QStringList rowTitles() const;
    // Presses the row with this title.
    void press(const QString& title);

Q_SIGNALS:
    void moved(StyleTab tab);
    void finished();

private:
    void addRow(const QString& title, const QString& symbol, bool destructive, std::function<void()> action);

    AppModel& m_model;
    FormattingProfile m_profile;
    QList<RowButton*> m_rows;
};

// The chip's context menu: a section titled with the profile's name, "Move to" with the other
// tabs, "Turn off"/"Turn on", a divider and "Remove".
namespace AppChipMenu {

QMenu* make(AppModel& model, const FormattingProfile& profile, std::function<void(StyleTab)> onMove, QWidget* parent);

} // namespace AppChipMenu
