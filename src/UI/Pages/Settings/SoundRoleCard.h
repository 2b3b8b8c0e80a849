#pragma once

#include "UI/HUD/HUDSoundEffect.h"

#include <QWidget>

#include <functional>

class PageLabel;
class QAction;
class QMenu;
class QPushButton;

// One of the two sound cards (start, success): the current effect with a menu of every effect,
// tones first and then the system alerts, its one-line description and a Preview button.
class SoundRoleCard final : public QWidget
{
    Q_OBJECT

public:
    SoundRoleCard(const QString& title, const QString& detail, const QString& icon,
        std::function<void(HUDSoundEffect)> choose, std::function<void(HUDSoundEffect)> preview,
        QWidget* parent = nullptr);

    HUDSoundEffect effect() const { return m_effect; }
    void setEffect(HUDSoundEffect effect);

    QMenu* menu() const { return m_menu; }
    QPushButton* menuButton() const { return m_menuButton; }
    QPushButton* previewButton() const { return m_preview; }

    // "Soft — Low, minimal blip".
    static QString optionText(HUDSoundEffect effect);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addOptions(const QString& section, const QList<HUDSoundEffect>& effects);
    void markChosenOption();

    QString m_title;
    std::function<void(HUDSoundEffect)> m_setEffect;
    HUDSoundEffect m_effect = HUDSoundEffect::deep;
    QMenu* m_menu = nullptr;
    QList<QAction*> m_options;
    QPushButton* m_menuButton = nullptr;
    PageLabel* m_effectDetail = nullptr;
    QPushButton* m_preview = nullptr;
};
