#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QWidget>

class QVBoxLayout;

// The frame of a status-column card: a diagonal gradient from the card's wash (fainter in the
// dark appearance) to cream, with a 1 pt border inside its rounded edge.
class StatusCard : public QWidget
{
    Q_OBJECT

public:
    StatusCard(const ThemeColor& wash, double lightWashOpacity, const ThemeColor& border, const QMargins& insets,
        QWidget* parent = nullptr);

    QVBoxLayout* body() const { return m_body; }
    // The opacity of the wash under the current appearance: 0.55 when dark.
    double washOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_wash;
    double m_lightWashOpacity;
    ThemeColor m_border;
    QVBoxLayout* m_body = nullptr;
};
