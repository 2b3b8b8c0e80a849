/*
 * Declares a home page card that keeps one switch and one note in step with the app model.
 */
#pragma once

#include "UI/Control/ControlPageServices.h"
#include "UI/Kit/RoundedPanel.h"

class QAbstractButton;
class ThemeLabel;

// Explains the on-device clean-up of spoken self-corrections and switches it.
class HomeAIFormattingCard final : public RoundedPanel
{
    Q_OBJECT

public:
    explicit HomeAIFormattingCard(const ControlPageServices& services, QWidget* parent = nullptr);

    QAbstractButton* toggle() const { return m_switch; }

private:
    void refresh();

    ControlPageServices m_services;
    // Null until the constructor body creates the switch; as a child widget, it is then deleted
    // with the card.
    QAbstractButton* m_switch = nullptr;
    ThemeLabel* m_note = nullptr;
};
