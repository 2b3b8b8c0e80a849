#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QAbstractButton>

// An action row of the status column's cards: a symbol and a title at the leading edge, 16 pt
// clear above and below, under a 1 pt line across the full width. Only the drawn symbol and
// title take clicks.
class RailActionButton final : public QAbstractButton
{
    Q_OBJECT

public:
    RailActionButton(const QString& symbol, const QString& title, const ThemeColor& line, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    // Where the symbol and the title are drawn.
    QRect contentRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    ThemeColor m_line;
};
