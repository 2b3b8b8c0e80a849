#pragma once

#include "UI/Kit/Pictograms.h"
#include "UI/Theme/ThemeColor.h"

#include <QWidget>

// One pictogram at a glyph size in a palette colour, centred in a fixed box (the glyph's square
// unless given); decorative, so it takes no pointer.
class PictogramView final : public QWidget
{
    Q_OBJECT

public:
    PictogramView(PictogramFamily family, const QString& name, double points, const ThemeColor& colour,
        QWidget* parent = nullptr);
    PictogramView(PictogramFamily family, const QString& name, double points, const ThemeColor& colour, QSize box,
        QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const ThemeColor& colour);
    void setBoxSize(QSize box);

    QSize sizeHint() const override { return m_box; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictogramFamily m_family;
    QString m_name;
    double m_points;
    ThemeColor m_colour;
    QSize m_box;
};
