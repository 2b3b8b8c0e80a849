#include "UI/Pages/PageLabel.h"

#include "UI/Theme/Theme.h"

PageLabel::PageLabel(const QString& text, const QFont& font, const ThemeColor& colour, bool wraps, QWidget* parent)
    : QLabel(text, parent)
    , m_color(colour)
{
    setFont(font);
    // Inside a button a label would take the button's text role and miss its colour.
    setForegroundRole(QPalette::WindowText);
    setTextFormat(Qt::PlainText);
    setWordWrap(wraps);
    if (wraps) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

void PageLabel::setColor(const ThemeColor& colour)
{
    m_color = colour;
    update();
}

void PageLabel::paintEvent(QPaintEvent* event)
{
    const QColor wanted = Theme::color(m_color, this);
    if (palette().color(QPalette::WindowText) != wanted) {
        QPalette shade = palette();
        shade.setColor(QPalette::WindowText, wanted);
        shade.setColor(QPalette::Text, wanted);
        setPalette(shade);
    }
    QLabel::paintEvent(event);
}
