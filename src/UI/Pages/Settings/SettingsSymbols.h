#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

// The settings page's pictograms ("paintbrush.pointed", "speaker.wave.2.fill", "power", "person",
// …) painted as vectors; any other name is drawn by the pages' kit.
namespace SettingsSymbols {

void paint(QPainter& painter, const QString& name, const QRectF& box, double points, const QColor& colour);

} // namespace SettingsSymbols

// One settings symbol in a fixed box, in a palette colour; decorative, so it takes no pointer.
class SettingsSymbolView final : public QWidget
{
    Q_OBJECT

public:
    SettingsSymbolView(
        const QString& name, double points, const ThemeColor& colour, QSize box, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const ThemeColor& colour);

    QSize sizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_points;
    ThemeColor m_colour;
    QSize m_box;
};
