#pragma once

#include "Engine/Personalization/FormattingProfile.h"
#include "Engine/Personalization/StyleTab.h"

#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class AppChipActions;
class AppModel;
class QVBoxLayout;

// The overflow popover of a tab with more than six profiles: a list of the others by name;
// picking one shows its actions under an "All apps" back button.
class OverflowChipList : public QWidget
{
    Q_OBJECT

public:
    OverflowChipList(AppModel& model, std::vector<FormattingProfile> profiles, QWidget* parent = nullptr);

    std::optional<QUuid> chosen() const { return m_chosen; }
    void choose(std::optional<QUuid> id);
    QStringList listedNames() const;
    // The chosen profile's actions; null on the list face.
    AppChipActions* actions() const { return m_actions; }

Q_SIGNALS:
    void moved(StyleTab tab);
    void finished();

private:
    void rebuild();

    AppModel& m_model;
    std::vector<FormattingProfile> m_profiles;
    std::optional<QUuid> m_chosen;
    QVBoxLayout* m_column = nullptr;
    AppChipActions* m_actions = nullptr;
    QStringList m_listed;
};
