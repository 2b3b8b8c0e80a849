#pragma once

#include "UI/Theme/Theme.h"

#include <QAbstractButton>

// An on/off switch of the small control size: a track that takes its tint (forest green unless
// set) when on and a round knob. Its text is not drawn: it is the accessibility label.
class PageSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PageSwitch(const QString& accessibleLabel, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(32, 18); }
    void setTint(const ThemeColor& tint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_tint = Theme::forest;
};
