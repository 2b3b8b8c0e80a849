#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QFont>
#include <QLabel>

// A label in one font and one palette colour, following the appearance it is drawn under.
class ThemedLabel : public QLabel
{
    Q_OBJECT

public:
    ThemedLabel(const QString& text, const QFont& font, ThemeColor colour, QWidget* parent = nullptr);

    ThemeColor colour() const { return m_colour; }
    void setColour(ThemeColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColour();

    ThemeColor m_colour;
};
