/*
 * Draws a plain-text label whose colour is looked up from the theme at each paint, so setColor
 * only stores it and asks for a repaint. Wrapping wins over eliding: a wrapped label keeps
 * QLabel's own hint and painting.
 */
#include "UI/Pages/PageLabel.h"

#include "UI/Theme/Theme.h"

#include <QPainter>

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
        // A fresh policy lacks this flag, and without it a layout would not give the label more
        // height as it narrows.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

void PageLabel::setColor(const ThemeColor& colour)
{
    m_color = colour;
    update();
}

void PageLabel::setElidesText(bool elides)
{
    m_elides = elides;
    // The minimum width depends on the flag, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString PageLabel::shownText() const
{
    if (!m_elides || wordWrap())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize PageLabel::minimumSizeHint() const
{
    if (!m_elides || wordWrap())
        return QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // Room for the ellipsis alone is enough, which lets a layout squeeze the label below its
    // text's width.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + margins.left() + margins.right(),
        QLabel::minimumSizeHint().height()};
}

void PageLabel::paintEvent(QPaintEvent* event)
{
    const QColor wanted = Theme::color(m_color, this);
    // setPalette schedules another paint; the comparison ends that cycle, since the second pass
    // finds the colour already set.
    if (palette().color(QPalette::WindowText) != wanted) {
        QPalette shade = palette();
        shade.setColor(QPalette::WindowText, wanted);
        shade.setColor(QPalette::Text, wanted);
        setPalette(shade);
    }
    if (!m_elides || wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(wanted);
    painter.drawText(contentsRect(), int(alignment()), shownText());
}
