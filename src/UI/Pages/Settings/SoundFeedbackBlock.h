#pragma once

#include <QWidget>

class AppModel;
class HUDSoundPlayer;
class SettingsChoiceCard;
class SoundRoleCard;

// The last block of the appearance section: "Sounds on" or "Silent", and while sounds are on
// the start and success sound cards.
class SoundFeedbackBlock final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double previewVolume = 0.7;

    SoundFeedbackBlock(AppModel& model, HUDSoundPlayer& sounds, QWidget* parent = nullptr);

    void setReduceMotion(bool reduceMotion);

    SoundRoleCard* startCard() const { return m_start; }
    SoundRoleCard* successCard() const { return m_success; }
    // The row of the two sound cards; hidden while the sounds are off.
    QWidget* roleRow() const { return m_roleRow; }

private:
    SettingsChoiceCard* masterChoice(bool enabled);
    void refresh();

    AppModel& m_model;
    SettingsChoiceCard* m_on = nullptr;
    SettingsChoiceCard* m_silent = nullptr;
    QWidget* m_roleRow = nullptr;
    SoundRoleCard* m_start = nullptr;
    SoundRoleCard* m_success = nullptr;
};
