/*
 * Draws a row with a symbol and a title under a thin line and makes only that content clickable.
 * Painting, hit testing and the size hint all take their geometry from contentRect(), so they stay
 * in step when the title or a measure changes.
 */
#include "UI/Pages/Settings/RailActionButton.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int railSymbolBox = 14;
constexpr int railSymbolSpacing = 10;
constexpr int verticalSpace = 16;

// Shared by measuring and painting; two different fonts would cut the title off or misplace the
// click area.
QFont railTitleFont()
{
    return ThemeFonts::sans(12, QFont::Medium);
}

} // namespace

RailActionButton::RailActionButton(const QString& symbol, const QString& title, const ThemeColor& line, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_line(line)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// With a title 80 wide and a font 15 high this is 104 by 15 at (0, 16), and the size hint becomes
// 104 by 47.
QRect RailActionButton::contentRect() const
{
    const QFontMetrics metrics(railTitleFont());
    const int height = std::max(railSymbolBox, metrics.height());
    return QRect(0, verticalSpace, railSymbolBox + railSymbolSpacing + metrics.horizontalAdvance(text()), height);
}

QSize RailActionButton::sizeHint() const
{
    const QRect content = contentRect();
    return QSize(content.width(), content.height() + 2 * verticalSpace);
}

// The row expands with its column, so the empty space beside the title has to be excluded here.
bool RailActionButton::hitButton(const QPoint& pos) const
{
    return contentRect().contains(pos);
}

void RailActionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width(), 1), Theme::color(m_line, this));
    const QRect content = contentRect();
    const QColor colour = Theme::color(Theme::inkSoft, this);
    Pictograms::paint(painter, PictogramFamily::settings, m_symbol,
        QRectF(content.left(), content.top(), railSymbolBox, content.height()), 12, colour);
    painter.setFont(railTitleFont());
    painter.setPen(colour);
    painter.drawText(
        content.adjusted(railSymbolBox + railSymbolSpacing, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}
