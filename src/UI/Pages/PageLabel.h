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

    // A one-line label that may be narrower than its text, which then ends in an ellipsis.
    void setElidesText(bool elides);
    // The text as drawn at the label's width.
    QString shownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemeColor m_color;
    bool m_elides = false;
};
