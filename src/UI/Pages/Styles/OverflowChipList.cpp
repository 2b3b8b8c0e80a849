/*
 * Shows one of two faces in a single column: the list of profile names, or one profile's actions
 * under a back button. m_chosen decides which, and choose() sets it and has rebuild() replace the
 * whole column. The profiles are those handed over at construction, so the list does not follow
 * later changes in the model. Moves and the end of an action are passed on as the list's own
 * signals.
 */
#include "UI/Pages/Styles/OverflowChipList.h"

#include "UI/Kit/Eyebrow.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Pages/LayoutClearing.h"
#include "UI/Pages/RowButton.h"
#include "UI/Pages/Styles/AppChipActions.h"
#include "UI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

OverflowChipList::OverflowChipList(AppModel& model, std::vector<FormattingProfile> profiles, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_profiles(std::move(profiles))
{
    setObjectName(QStringLiteral("overflowList"));
    setFixedWidth(208);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 6);
    m_column->setSpacing(0);
    rebuild();
}

void OverflowChipList::choose(std::optional<QUuid> id)
{
    m_chosen = id;
    rebuild();
}

QStringList OverflowChipList::listedNames() const
{
    return m_listed;
}

void OverflowChipList::rebuild()
{
    clearLayout(*m_column);
    // Pointed into the column just cleared; it stays null on the list face.
    m_actions = nullptr;
    m_listed.clear();

    // With nothing chosen, or an id that is not among the profiles, this finds nothing and the
    // list face is built.
    const auto chosen = std::find_if(m_profiles.begin(), m_profiles.end(),
        [this](const FormattingProfile& profile) { return m_chosen && profile.id == *m_chosen; });
    if (chosen != m_profiles.end()) {
        auto* back
            = new RowButton({QStringLiteral("All apps"), QStringLiteral("chevron.left"), QString(), Theme::muted});
        back->setObjectName(QStringLiteral("allAppsButton"));
        connect(back, &MirvaneButton::clicked, this, [this] { choose(std::nullopt); });
        m_column->addWidget(back);
        m_actions = new AppChipActions(m_model, *chosen);
        connect(m_actions, &AppChipActions::moved, this, &OverflowChipList::moved);
        connect(m_actions, &AppChipActions::finished, this, &OverflowChipList::finished);
        m_column->addWidget(m_actions);
        return;
    }
    auto* captionRow = new QHBoxLayout;
    captionRow->setContentsMargins(10, 10, 10, 3);
    captionRow->addWidget(new Eyebrow(QStringLiteral("More apps")));
    m_column->addLayout(captionRow);
    for (const FormattingProfile& profile : m_profiles) {
        auto* row = new RowButton({profile.name, QString(), QStringLiteral("chevron.right"), Theme::ink});
        row->setObjectName(QStringLiteral("overflowRow"));
        // Copied, as the click comes after the loop variable is gone.
        const QUuid id = profile.id;
        connect(row, &MirvaneButton::clicked, this, [this, id] { choose(id); });
        m_column->addWidget(row);
        m_listed << profile.name;
    }
}
