#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "UI/Theme/ThemeColor.h"

class QPainter;

// The pictograms of the dictionary and writing-style pages, painted as vectors: "plus",
// "text.badge.plus", "character.book.closed", "magnifyingglass", "xmark.circle.fill", "trash",
// "arrow.right", "globe", "app.dashed", "chevron.left", "chevron.right", "chevron.down", "pause.circle",
// "play.circle", "bubble.left.and.bubble.right", "briefcase",
// "chevron.left.forwardslash.chevron.right", "house", "square.grid.2x2"; any other name is
// handed to the kit's Symbols.
namespace PageSymbols {

void paint(QPainter& painter, const QString& name, const QRectF& box, double points, const QColor& colour);
// A white icon of the symbol, cached per name and size; buttons tint it to their label colour.
QIcon icon(const QString& name, double points);

} // namespace PageSymbols

// One symbol at a point size and colour, centred in the widget.
class PageSymbolView : public QWidget
{
    Q_OBJECT

public:
    PageSymbolView(const QString& name, double points, ThemeColor colour, QSize box, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);

    QSize sizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_points;
    ThemeColor m_colour;
    QSize m_box;
};
