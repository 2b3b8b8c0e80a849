#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QWidget>

// A rounded rectangle behind its children: a fill and an outline drawn inside the edge. The
// tiles, lists, fields and notices of the control window's pages are made of it.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    struct Look
    {
        ThemeColor fill = FixedColor::clear;
        ThemeColor border = FixedColor::clear;
        double borderWidth = 1;
        double radius = 0;
        // Dashes and gaps of the outline; solid when zero.
        double dash = 0;

        bool operator==(const Look&) const = default;
    };

    explicit RoundedPanel(Look look, QWidget* parent = nullptr);

    const Look& look() const { return m_look; }
    void setLook(const Look& look);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};
