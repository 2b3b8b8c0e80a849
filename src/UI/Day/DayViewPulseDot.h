#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A small dot that breathes between full and 30 % opacity; clicks pass through it.
class DayViewPulseDot : public QWidget
{
    Q_OBJECT

public:
    DayViewPulseDot(double size, const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    double m_opacity = 1.0;
    QVariantAnimation* m_pulse;
};
