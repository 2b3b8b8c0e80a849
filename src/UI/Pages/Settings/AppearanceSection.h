#pragma once

#include "UI/HUD/HUDStyle.h"
#include "UI/Theme/AppearanceSetting.h"

#include <QMap>
#include <QWidget>

class AppModel;
class ToggleSwitch;
class SettingsChoiceCard;
class SoundFeedbackBlock;
class UserDefaults;

// The first settings section: the theme cards, the recording-feedback cards, the confetti switch
// and the sound feedback block. Every choice goes through the model at once.
class AppearanceSection final : public QWidget
{
    Q_OBJECT

public:
    AppearanceSection(AppModel& model, UserDefaults& defaults, SoundFeedbackBlock* sounds, QWidget* parent = nullptr);

    void setReduceMotion(bool reduceMotion);

    static QString title(AppearanceSetting setting);
    static QString detail(AppearanceSetting setting);
    static QString title(HUDStyle style);

private:
    SettingsChoiceCard* themeChoice(AppearanceSetting setting);
    SettingsChoiceCard* feedbackChoice(HUDStyle style);
    QWidget* confettiRow();
    void refresh();

    AppModel& m_model;
    UserDefaults& m_defaults;
    QMap<AppearanceSetting, SettingsChoiceCard*> m_themeCards;
    QMap<HUDStyle, SettingsChoiceCard*> m_feedbackCards;
    ToggleSwitch* m_confetti = nullptr;
};
