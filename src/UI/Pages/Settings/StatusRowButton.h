#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QAbstractButton>

// The feedback and quit rows at the foot of the status column: a symbol, a title over a
// subtitle, and for the feedback row a chevron, under a hairline. The feedback row takes
// clicks anywhere in its rectangle; the quit row only on what it draws.
class StatusRowButton final : public QAbstractButton
{
    Q_OBJECT

public:
    StatusRowButton(const QString& symbol, const QString& title, const QString& subtitle, const ThemeColor& colour,
        bool wholeRowClickable, QWidget* parent = nullptr);

    // Where the symbol and the texts are drawn.
    QRect contentRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString m_symbol;
    QString m_subtitle;
    ThemeColor m_colour;
    bool m_wholeRow;
};
