#pragma once

#include "UI/Theme/Theme.h"

#include <QAbstractButton>

// The control sizes of the switch: the writing-style page's rows, the pages' settings rows and
// the home page's cards.
enum class ToggleSwitchSize {
    mini,
    small,
    regular,
};

// An on/off switch: a rounded track that takes its tint (forest green unless set) when on, and
// a white knob. Its text is not drawn: it is the accessibility label.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    ToggleSwitch(ToggleSwitchSize size, const QString& accessibleLabel, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    void setTint(const ThemeColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToggleSwitchSize m_size;
    ThemeColor m_tint = Theme::forest;
};
