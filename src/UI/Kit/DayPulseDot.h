#pragma once

#include <QColor>
#include <QWidget>

class QPropertyAnimation;

// A dot that pulses between full and 0.3 opacity, once a second each way, while it is shown.
// Clicks pass through.
class DayPulseDot : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double dotOpacity READ dotOpacity WRITE setDotOpacity)

public:
    DayPulseDot(double size, const QColor& color, QWidget* parent = nullptr);

    double dotOpacity() const { return m_opacity; }
    void setDotOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    double m_opacity = 1.0;
    QPropertyAnimation* m_pulse;
};
