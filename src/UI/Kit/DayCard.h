#pragma once

#include <QColor>
#include <QWidget>

// A rounded card with a one-pixel border; subclasses restyle it as their state changes.
class DayCard : public QWidget
{
    Q_OBJECT

public:
    DayCard(const QColor& fill, const QColor& border, double radius, QWidget* parent = nullptr);

    void restyle(const QColor& fill, const QColor& border);
    const QColor& fill() const { return m_fill; }
    const QColor& border() const { return m_border; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_fill;
    QColor m_border;
    double m_radius;
};
