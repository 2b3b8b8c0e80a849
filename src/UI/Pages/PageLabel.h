#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QFont>
#include <QLabel>

// A text of a page in one font and a palette colour that follows the appearance it is drawn
// under; `wraps` lets it take as many lines as its width needs.
class PageLabel : public QLabel
{
    Q_OBJECT

public:
    PageLabel(const QString& text, const QFont& font, const ThemeColor& colour, bool wraps = false,
        QWidget* parent = nullptr);

    void setColor(const ThemeColor& colour);
    const ThemeColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_color;
};
