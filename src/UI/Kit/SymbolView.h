#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QWidget>

// One of the kit's symbols (Symbols) drawn at a glyph size in a palette colour; decorative,
// so it takes no pointer and is hidden from accessibility.
class SymbolView final : public QWidget
{
    Q_OBJECT

public:
    SymbolView(const QString& name, double points, const ThemeColor& colour, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const ThemeColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_points;
    ThemeColor m_colour;
};
