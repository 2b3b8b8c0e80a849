#pragma once

#include <QWidget>

// The logo: four sound bars on a rounded forest-green tile.
class BrandMark : public QWidget
{
    Q_OBJECT

public:
    // `size` is the tile's side in points.
    explicit BrandMark(double size, QWidget* parent = nullptr);

    double markSize() const { return m_size; }
    void setMarkSize(double size);

    // Draws the mark with its shadow, the tile's top left at `origin`.
    static void paint(QPainter& painter, const QPointF& origin, double size, const QWidget* context);

    QSize sizeHint() const override;

    // Room around the tile for its shadow.
    static constexpr int shadowMargin = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
};
