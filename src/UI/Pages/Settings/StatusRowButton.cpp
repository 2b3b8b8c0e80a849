/*
 * Draws a button by hand from a symbol, two lines of text and an optional chevron. One measured
 * rectangle drives the size hint, the click area and the painting, so a change to the fonts or
 * spacings has to go through contentRect to keep the three in agreement.
 */
#include "UI/Pages/Settings/StatusRowButton.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int inset = 8;
constexpr int top = 12;
constexpr int statusSymbolBox = 18;
constexpr int statusSymbolSpacing = 12;

QFont statusTitleFont()
{
    return ThemeFonts::sans(13, QFont::DemiBold);
}

QFont statusSubtitleFont()
{
    return ThemeFonts::sans(11);
}

} // namespace

StatusRowButton::StatusRowButton(const QString& symbol, const QString& title, const QString& subtitle,
    const ThemeColor& colour, bool wholeRowClickable, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_subtitle(subtitle)
    , m_colour(colour)
    , m_wholeRow(wholeRowClickable)
{
    // The title lives in the button's own text, which measuring and painting read back; the
    // subtitle has no such place and is kept in a member.
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// With a widest text of 100 and line heights of 17 and 14, the text block is 17 + 2 + 14 = 33 high
// and the result is 18 + 12 + 100 = 130 wide and 33 high, at (8, 12).
QRect StatusRowButton::contentRect() const
{
    const QFontMetrics title(statusTitleFont());
    const QFontMetrics subtitle(statusSubtitleFont());
    const int textWidth = std::max(title.horizontalAdvance(text()), subtitle.horizontalAdvance(m_subtitle));
    const int textHeight = title.height() + 2 + subtitle.height();
    return QRect(inset, top, statusSymbolBox + statusSymbolSpacing + textWidth, std::max(statusSymbolBox, textHeight));
}

QSize StatusRowButton::sizeHint() const
{
    const QRect content = contentRect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: content from 12 with
    // height 33 gives a row 45 high, with no margin below. The extra 24 makes room for the
    // chevron.
    return QSize(content.right() + inset + (m_wholeRow ? 24 : 0), content.bottom() + 1);
}

bool StatusRowButton::hitButton(const QPoint& pos) const
{
    // Qt asks this before it accepts a press, so a false result leaves the empty part of the row
    // without a click.
    return m_wholeRow ? rect().contains(pos) : contentRect().contains(pos);
}

void StatusRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width(), 1), Theme::color(Theme::hairline, this));
    const QRect content = contentRect();
    const QColor colour = Theme::color(m_colour, this);
    Pictograms::paint(painter, PictogramFamily::settings, m_symbol,
        QRectF(content.left(), content.top(), statusSymbolBox, content.height()), 14, colour);
    const QFontMetrics title(statusTitleFont());
    const int textLeft = content.left() + statusSymbolBox + statusSymbolSpacing;
    painter.setFont(statusTitleFont());
    painter.setPen(colour);
    // The text may run to the widget's right edge instead of the measured width, so a small
    // measuring difference does not clip it.
    painter.drawText(QRect(textLeft, content.top(), width() - textLeft, title.height()), Qt::AlignLeft, text());
    painter.setFont(statusSubtitleFont());
    painter.setPen(Theme::color(Theme::muted, this));
    painter.drawText(QRect(textLeft, content.top() + title.height() + 2, width() - textLeft, content.height()),
        Qt::AlignLeft, m_subtitle);
    if (m_wholeRow) {
        // The chevron is placed from the right edge: in a row 300 wide it takes 282 to 292.
        Pictograms::paint(painter, PictogramFamily::settings, QStringLiteral("chevron.right"),
            QRectF(width() - inset - 10, content.top(), 10, content.height()), 10, Theme::color(Theme::muted, this));
    }
}
