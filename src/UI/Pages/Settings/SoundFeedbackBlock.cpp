/*
 * Lets the user turn the dictation sounds on or off and pick the start and success sounds. Clicks
 * and menu choices are written to the model and not to the cards; the model's change signals then
 * lead to refresh, which copies the model's state into every card. A change made elsewhere
 * therefore shows here by the same path. The model and the player are used by reference after
 * construction, so both must outlive the block.
 */
#include "UI/Pages/Settings/SoundFeedbackBlock.h"

#include "UI/AppModel.h"
#include "UI/HUD/HUDSoundPlayer.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/Settings/SettingsBlocks.h"
#include "UI/Pages/Settings/SettingsChoiceCard.h"
#include "UI/Pages/Settings/SoundRoleCard.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SoundFeedbackBlock::SoundFeedbackBlock(AppModel& model, HUDSoundPlayer& sounds, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("soundFeedback"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(SettingsBlocks::intro(
        QStringLiteral("Sound feedback"), QStringLiteral("Chimes when listening starts and when text lands.")));

    auto* masterRow = new QWidget(this);
    masterRow->setAccessibleName(tr("Sound feedback"));
    auto* master = new QHBoxLayout(masterRow);
    master->setContentsMargins(0, 0, 0, 0);
    master->setSpacing(14);
    m_on = masterChoice(true);
    m_silent = masterChoice(false);
    for (SettingsChoiceCard* card : {m_on, m_silent}) {
        card->setMaximumWidth(240);
        // The two cards share the width equally until each reaches 240; beyond that the trailing
        // stretch takes the rest.
        master->addWidget(card, 1, Qt::AlignTop);
    }
    master->addStretch(0);
    SettingsBlocks::addRow(*column, masterRow, 12);

    m_roleRow = new QWidget(this);
    m_roleRow->setObjectName(QStringLiteral("soundRoles"));
    auto* roles = new QHBoxLayout(m_roleRow);
    // The gap above the role cards is a margin inside their row, so it disappears together with
    // the row when sounds are off.
    roles->setContentsMargins(0, 14, 0, 0);
    roles->setSpacing(14);
    // Captures the player itself, not the constructor's parameter, so the copies kept by both
    // cards stay valid as long as the player lives. Previews play at one fixed volume.
    auto preview = [&sounds](HUDSoundEffect effect) { sounds.play(effect, previewVolume); };
    m_start = new SoundRoleCard(
        QStringLiteral("Start sound"), QStringLiteral("When listening begins"), QStringLiteral("mic.fill"),
        [this](HUDSoundEffect effect) { m_model.setHUDStartSound(effect); }, preview, m_roleRow);
    m_start->setObjectName(QStringLiteral("startSound"));
    m_success = new SoundRoleCard(
        QStringLiteral("Success sound"), QStringLiteral("When text lands"), QStringLiteral("sparkles"),
        [this](HUDSoundEffect effect) { m_model.setHUDRewardSound(effect); }, preview, m_roleRow);
    m_success->setObjectName(QStringLiteral("successSound"));
    roles->addWidget(m_start, 1, Qt::AlignTop);
    roles->addWidget(m_success, 1, Qt::AlignTop);
    column->addWidget(m_roleRow);

    // The loop variable has a single type, so a signal can join this list only if its signature
    // matches the others.
    for (auto signal :
        {&AppModel::hudSoundsEnabledChanged, &AppModel::hudStartSoundChanged, &AppModel::hudRewardSoundChanged})
        connect(&m_model, signal, this, &SoundFeedbackBlock::refresh);
    // Gives the cards their first state, and has to come after all of them are created.
    refresh();
}

void SoundFeedbackBlock::setReduceMotion(bool reduceMotion)
{
    m_on->setReduceMotion(reduceMotion);
    m_silent->setReduceMotion(reduceMotion);
}

// Builds either card of the pair, with the flag choosing the texts, the symbol and the value that
// a click writes.
SettingsChoiceCard* SoundFeedbackBlock::masterChoice(bool enabled)
{
    const QString title = enabled ? QStringLiteral("Sounds on") : QStringLiteral("Silent");
    auto* card = new SettingsChoiceCard(title,
        enabled ? QStringLiteral("Play a soft chime when listening starts and a reward when text lands")
                : QStringLiteral("Keep dictation completely silent"),
        QMargins(14, 12, 14, 12), 124, this);
    card->setObjectName(enabled ? QStringLiteral("soundsOn") : QStringLiteral("silent"));
    auto* symbolRow = new QHBoxLayout;
    symbolRow->addWidget(new PictogramView(PictogramFamily::settings,
                             enabled ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash.fill"), 28,
                             Theme::lilac, QSize(40, 52), card),
        0, Qt::AlignCenter);
    card->body()->addLayout(symbolRow);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new PageLabel(title, ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, card));
    titles->addWidget(
        new PageLabel(enabled ? QStringLiteral("Start + success chimes") : QStringLiteral("No audio feedback"),
            ThemeFonts::sans(11), Theme::muted, true, card));
    card->body()->addLayout(titles);
    // The click does not select the card here; the selection follows once the model reports the
    // change.
    connect(card, &QAbstractButton::clicked, this, [this, enabled] { m_model.setHUDSoundsEnabled(enabled); });
    return card;
}

// Safe to run for any of the three signals, since it rereads everything. SoundRoleCard::setEffect
// only updates the display and does not call back into the model, so no loop arises.
void SoundFeedbackBlock::refresh()
{
    const bool on = m_model.hudSoundsEnabled();
    m_on->setSelected(on);
    // Derived from the same flag, so exactly one of the two cards is told it is selected.
    m_silent->setSelected(!on);
    m_roleRow->setVisible(on);
    m_start->setEffect(m_model.hudStartSound());
    m_success->setEffect(m_model.hudRewardSound());
}
