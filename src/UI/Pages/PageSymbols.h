#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class QPainter;

// The pictograms of the control window's pages, painted as vectors ("trash", "waveform",
// "magnifyingglass", "keyboard", "plus", "globe", "house", "chevron.left", ...); names the
// overlays' kit knows are drawn by it.
namespace PageSymbols {

void paint(QPainter& painter, const QString& name, const QRectF& box, double points, const QColor& colour);
// A white icon, cached per name and size; buttons tint it to their label colour.
QIcon icon(const QString& name, double points);
QSize iconSize(double points);

} // namespace PageSymbols

// One symbol in a fixed box, in a palette colour.
class PageSymbolView : public QWidget
{
    Q_OBJECT

public:
    PageSymbolView(const QString& name, double points, QWidget* parent = nullptr);
    PageSymbolView(const QString& name, double points, ThemeColor colour, QSize box, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const ThemeColor& colour);
    void setBoxSize(QSize size);

    QSize sizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_points;
    QSize m_box;
    ThemeColor m_color;
};
