/*
 * Paints a small fixed-size picture of the notes window in one of four arrangements: rows, cards,
 * board or day. paintEvent draws the card and its title bar, clips to the area below and hands
 * that area to the painter for the current kind. Those painters place miniature notes, bars and
 * dots with the helpers above them, moving a y position down as they go. The content is made-up
 * sample data apart from the column count and the board titles. Nothing is cached, so setKind only
 * has to store the kind, refresh the accessible name and repaint.
 */
#include "UI/Kit/NotesShelfPreview.h"

#include "Platform/Foundation/Text.h"
#include "UI/Theme/ThemeFonts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The preview's own palette.
namespace Shelf {
const QColor glass = QColor::fromRgbF(0.153f, 0.129f, 0.114f);
const QColor accent = QColor::fromRgbF(1.0f, 0.702f, 0.361f);
const QColor note = QColor::fromRgbF(1, 1, 1, 0.075f);
const QColor noteEdge = QColor::fromRgbF(1.0f, 0.86f, 0.71f, 0.16f);
const QColor text = QColor::fromRgbF(1.0f, 0.922f, 0.843f, 0.55f);
const QColor faint = QColor::fromRgbF(1.0f, 0.922f, 0.843f, 0.3f);
} // namespace Shelf

// Chooses the marker in miniBlock: a dimmed dot for done, a full one for running and an outline
// for ahead.
enum class MiniBlockState { done, running, ahead };

constexpr double lineHeight = 2.5;
constexpr double lineSpacing = 2.5;
// Padding on all four sides of a note; miniNoteHeight and miniNote must use the same value.
constexpr double noteInset = 4;

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplies the alpha the colour already has: 0.55 at an opacity of 0.5 becomes 0.275.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// fillPath uses neither the painter's pen nor its brush, so no state needs saving here. A radius
// of 0 gives a plain rectangle, as for the rule under a board title.
void bar(QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

// A rounded rectangle stroked inside its border.
void innerStroke(QPainter& painter, const QRectF& rect, double radius, const QColor& colour, double width)
{
    // A pen straddles its path, so the path moves in by half the width and its radius shrinks as
    // much. A box with radius 0.8 and a line of 0.6 is stroked at radius 0.5; the lower bound of 0
    // covers lines thicker than the corner.
    const double half = width / 2;
    painter.save();
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(
        rect.adjusted(half, half, -half, -half), std::max(radius - half, 0.0), std::max(radius - half, 0.0));
    painter.restore();
}

void strokedCircle(QPainter& painter, const QRectF& rect, const QColor& colour, double width)
{
    // The outer edge lands on the rectangle: a circle of 4 with a line of 0.8 is drawn 3.2 across.
    const double half = width / 2;
    painter.save();
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect.adjusted(half, half, -half, -half));
    painter.restore();
}

void filledCircle(QPainter& painter, const QRectF& rect, const QColor& colour)
{
    painter.save();
    // With a pen set, the ellipse would get an outline and come out larger than its rectangle.
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(rect);
    painter.restore();
}

double miniNoteHeight(int lines)
{
    // The lower bound of 4 is the height of the marker and the check circle. One line needs 0.75 +
    // 2.5 = 3.25, so 4 applies and the note is 12 high; two lines need 8.25 and give 16.25.
    const double content = std::max(4.0, 0.75 + lines * lineHeight + (lines - 1) * lineSpacing);
    return content + 2 * noteInset;
}

// Lays out a marker on the left, a star and a check circle on the right, and text bars in the
// space between. The caller passes a rectangle whose height comes from miniNoteHeight for the same
// number of lines; the bars are not fitted to any other height.
void miniNote(QPainter& painter, const QRectF& rect, int lines)
{
    bar(painter, rect, 5, Shelf::note);
    innerStroke(painter, rect, 5, Shelf::noteEdge, 0.7);
    const QRectF inner = rect.adjusted(noteInset, noteInset, -noteInset, -noteInset);
    bar(painter, QRectF(inner.left(), inner.top(), 4, 4), 1, Shelf::faint);
    const double checkLeft = inner.right() - 4;
    const double starLeft = checkLeft - 3 - 3.5;
    const double linesLeft = inner.left() + 4 + 3;
    // In a note 100 wide starting at 0 the bars run from 11 to 82.5, so they are 71.5 long. A very
    // narrow note would give a negative length, hence the bound of 0.
    const double linesWidth = std::max(starLeft - 3 - linesLeft, 0.0);
    for (int line = 0; line < lines; ++line) {
        const double y = inner.top() + 0.75 + line * (lineHeight + lineSpacing);
        // The last bar is 8 shorter, like the end of a paragraph; in a note of one line that is
        // the only bar.
        const double width = line == lines - 1 ? std::max(linesWidth - 8, 0.0) : linesWidth;
        bar(painter, QRectF(linesLeft, y, width, lineHeight), 1.5, Shelf::text);
    }
    // The star, a small outline.
    QPolygonF star;
    const QPointF centre(starLeft + 1.75, inner.top() + 1.75);
    // Ten corners, 36 degrees apart, alternate between the outer radius 1.75 and the inner 0.8.
    // The first is at -90 degrees, which points up because y grows downwards.
    for (int point = 0; point < 10; ++point) {
        const double radius = point % 2 == 0 ? 1.75 : 0.8;
        const double angle = -std::numbers::pi / 2 + point * std::numbers::pi / 5;
        star << centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
    }
    painter.save();
    painter.setPen(QPen(Shelf::faint, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(star);
    painter.restore();
    strokedCircle(painter, QRectF(checkLeft, inner.top(), 4, 4), Shelf::faint, 0.8);
}

double miniHeroHeight()
{
    // The two bars on the left with their gap need 9 and the block on the right 7, so the height
    // is 5 + 9 + 5 = 19. The numbers repeat those in miniHero and must change with them.
    return 5 + std::max(2.5 + 3 + 3.5, 7.0) + 5;
}

void miniHero(QPainter& painter, const QRectF& rect)
{
    bar(painter, rect, 5, withOpacity(Shelf::accent, 0.12));
    innerStroke(painter, rect, 5, withOpacity(Shelf::accent, 0.3), 0.7);
    const QRectF inner = rect.adjusted(5, 5, -5, -5);
    bar(painter, QRectF(inner.left(), inner.top(), 11, 2.5), 1.25, Shelf::accent);
    bar(painter, QRectF(inner.left(), inner.top() + 2.5 + 3, 34, 3.5), 1.5, Shelf::text);
    bar(painter, QRectF(inner.right() - 18, inner.center().y() - 3.5, 18, 7), 1.5, Shelf::accent);
}

// The width is a fraction of the space right of the dot, not a length: 0.8 in a row 78 wide gives
// 0.8 * 71 = 56.8. The row's height is not read; the dot is 4 high, and the bar sits 0.75 lower to
// be centred on it.
void miniBlock(QPainter& painter, const QRectF& row, MiniBlockState state, double width)
{
    const QRectF dot(row.left(), row.top(), 4, 4);
    switch (state) {
    case MiniBlockState::done:
        filledCircle(painter, dot, withOpacity(Shelf::accent, 0.55));
        break;
    case MiniBlockState::running:
        filledCircle(painter, dot, Shelf::accent);
        break;
    case MiniBlockState::ahead:
        strokedCircle(painter, dot, Shelf::faint, 0.8);
        break;
    }
    const double area = std::max(row.width() - 4 - 3, 0.0);
    bar(painter, QRectF(row.left() + 7, row.top() + 0.75, area * width, 2.5), 1.5,
        state == MiniBlockState::ahead ? Shelf::faint : Shelf::text);
}

void miniLogLine(QPainter& painter, const QRectF& row, double width)
{
    bar(painter, QRectF(row.left(), row.top() + 0.75, 2.5, 2.5), 0.5, withOpacity(Shelf::accent, 0.7));
    // The bar starts at 5.5, after a marker of 2.5 and a gap of 3.
    const double area = std::max(row.width() - 2.5 - 3, 0.0);
    bar(painter, QRectF(row.left() + 5.5, row.top() + 0.75, area * width, 2.5), 1.5, Shelf::text);
}

// Uses the top and the two sides of the area but not its height; the two rows end 12 below the
// top.
void miniHabits(QPainter& painter, const QRectF& area)
{
    const bool marks[2][8] = {
        {true, true, false, true, true, false, true, true},
        {true, false, false, true, false, true, true, false},
    };
    for (int row = 0; row < 2; ++row) {
        const double y = area.top() + 2 + row * (3.5 + 3);
        bar(painter, QRectF(area.left(), y + 0.5, 16, 2.5), 1.5, Shelf::faint);
        const double cellsWidth = 8 * 3.5 + 7 * 1.5;
        for (int cell = 0; cell < 8; ++cell) {
            // Cells are 5 apart, 3.5 plus a gap of 1.5. Eight of them with seven gaps take 38.5,
            // so the last one ends exactly at the right edge.
            const QRectF box(area.right() - cellsWidth + cell * 5.0, y, 3.5, 3.5);
            if (marks[row][cell])
                bar(painter, box, 0.8, Shelf::accent);
            else
                innerStroke(painter, box, 0.8, Shelf::faint, 0.6);
        }
    }
}

} // namespace

// Compares only the field that the type uses: two boards with the same titles are equal even if
// their column counts differ.
bool NotesShelfPreview::Kind::operator==(const Kind& other) const
{
    if (type != other.type)
        return false;
    if (type == Type::cards)
        return columns == other.columns;
    if (type == Type::board)
        return titles == other.titles;
    return true;
}

NotesShelfPreview::NotesShelfPreview(const Kind& kind, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("notesShelfPreview"));
    // Clicks pass through to the widget behind, so a parent that holds the preview can react to
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The picture is painted, so a screen reader has nothing to read but this name.
    setAccessibleName(accessibilityDescription(kind));
}

void NotesShelfPreview::setKind(const Kind& kind)
{
    m_kind = kind;
    setAccessibleName(accessibilityDescription(kind));
    // The size hint is the same for all kinds, so a repaint is enough and no new layout is needed.
    update();
}

QSize NotesShelfPreview::sizeHint() const
{
    return QSize(cardWidth, cardHeight);
}

QString NotesShelfPreview::accessibilityDescription(const Kind& kind)
{
    switch (kind.type) {
    case Kind::Type::cards:
        return QStringLiteral("Preview: the notes window as a grid, ") + QString::number(kind.columns)
            + QStringLiteral(" notes per row");
    case Kind::Type::board:
        return QStringLiteral("Preview: the notes window as a board with columns ")
            + kind.titles.join(QStringLiteral(", "));
    case Kind::Type::rows:
        return QStringLiteral("Preview: the notes window as one plain list");
    case Kind::Type::day:
        return QStringLiteral("Preview: a Day tab with the block you're in, the rest of the day's blocks, what you "
                              "wrote about them, and your habits along the bottom");
    }
    return QString();
}

void NotesShelfPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    bar(painter, bounds, 10, Shelf::glass);
    innerStroke(painter, bounds, 10, Shelf::noteEdge, 1);
    paintTitleBar(painter);
    // Title bar: 6 above, 9 high, 4 below; the picture is inset by 5 and hangs from the top.
    const QRectF body = bounds.adjusted(5, 6 + 9 + 4 + 5, -5, -5);
    painter.save();
    // The painters below do not check the height they fill; what runs past the bottom is cut off
    // here. The save and restore around it end the clip.
    painter.setClipRect(body);
    switch (m_kind.type) {
    case Kind::Type::rows:
        paintRows(painter, body);
        break;
    case Kind::Type::cards:
        paintCards(painter, body);
        break;
    case Kind::Type::board:
        paintBoard(painter, body);
        break;
    case Kind::Type::day:
        paintDay(painter, body);
        break;
    }
    painter.restore();
}

// The square, the text and the two dots share one centre line at y = 10.5: 6 + 4.5 for the square,
// 4 + 6.5 for the text box and 8.75 + 1.75 for the dots.
void NotesShelfPreview::paintTitleBar(QPainter& painter) const
{
    const double top = 6;
    bar(painter, QRectF(6, top, 9, 9), 2.5, Shelf::accent);
    painter.setFont(ThemeFonts::sans(8, QFont::DemiBold));
    painter.setPen(Shelf::text);
    painter.drawText(QRectF(6 + 9 + 4, top - 2, 60, 13), Qt::AlignVCenter | Qt::AlignLeft,
        m_kind.type == Kind::Type::day ? QStringLiteral("Day") : QStringLiteral("Notes"));
    const double right = width() - 6;
    filledCircle(painter, QRectF(right - 3.5, top + 2.75, 3.5, 3.5), Shelf::faint);
    filledCircle(painter, QRectF(right - 3.5 - 4 - 3.5, top + 2.75, 3.5, 3.5), Shelf::faint);
}

void NotesShelfPreview::paintRows(QPainter& painter, const QRectF& body) const
{
    double y = body.top();
    // These notes are 12, 16.25 and 12 high, with gaps of 4.
    for (int lines : {1, 2, 1}) {
        const double height = miniNoteHeight(lines);
        miniNote(painter, QRectF(body.left(), y, body.width(), height), lines);
        y += height + 4;
    }
}

void NotesShelfPreview::paintCards(QPainter& painter, const QRectF& body) const
{
    // A count of 0 or less would break the division below, so at least one column is drawn.
    const int columns = std::max(m_kind.columns, 1);
    const double noteWidth = (body.width() - (columns - 1) * 4.0) / columns;
    double y = body.top();
    for (int row = 0; row < 2; ++row) {
        double rowHeight = 0;
        // Notes of two lines and one line alternate like a chessboard. The tallest note sets the
        // row height, so it is found before any is drawn; this must use the same rule as the
        // drawing loop.
        for (int column = 0; column < columns; ++column)
            rowHeight = std::max(rowHeight, miniNoteHeight((row + column) % 2 == 0 ? 2 : 1));
        for (int column = 0; column < columns; ++column) {
            const int lines = (row + column) % 2 == 0 ? 2 : 1;
            const double height = miniNoteHeight(lines);
            // Shorter notes are centred in the row: a note 12 high in a row of 16.25 starts 2.125
            // lower.
            miniNote(painter,
                QRectF(body.left() + column * (noteWidth + 4), y + (rowHeight - height) / 2, noteWidth, height), lines);
        }
        y += rowHeight + 4;
    }
}

void NotesShelfPreview::paintBoard(QPainter& painter, const QRectF& body) const
{
    const qsizetype columns = m_kind.titles.size();
    // Without titles there is nothing to draw, and the width below would divide by zero.
    if (columns == 0)
        return;
    // The gaps of 4 lie between columns only: three columns in a body 160 wide get (160 - 8) / 3,
    // about 50.7 each.
    const double columnWidth = (body.width() - (columns - 1) * 4.0) / columns;
    QFont font = ThemeFonts::sans(6, QFont::Bold);
    for (qsizetype column = 0; column < columns; ++column) {
        const double x = body.left() + column * (columnWidth + 4);
        const QString title = Text::uppercased(m_kind.titles.at(column));
        // A long title shrinks to three quarters of its size, then is cut at the end.
        QFont fitted = font;
        if (QFontMetricsF(fitted).horizontalAdvance(title) > columnWidth)
            fitted = ThemeFonts::sans(6 * 0.75, QFont::Bold);
        painter.setFont(fitted);
        painter.setPen(Shelf::text);
        // Measured with the full-size font even when the title has shrunk, so the rules and notes
        // line up across columns.
        const double titleHeight = QFontMetricsF(font).height();
        painter.drawText(QRectF(x, body.top(), columnWidth, titleHeight), Qt::AlignVCenter | Qt::AlignLeft,
            QFontMetricsF(fitted).elidedText(title, Qt::ElideRight, columnWidth));
        double y = body.top() + titleHeight + 3;
        bar(painter, QRectF(x, y, columnWidth, 0.7), 0, Shelf::noteEdge);
        y += 0.7 + 3;
        // The columns hold 3, 2, 1 notes from left to right, and any further ones hold 1.
        for (qsizetype note = 0; note < std::max<qsizetype>(3 - column, 1); ++note) {
            miniNote(painter, QRectF(x, y, columnWidth, miniNoteHeight(1)), 1);
            y += miniNoteHeight(1) + 3;
        }
    }
}

// The hero strip is on top, then blocks on the left and log lines on the right, and the habits
// below them. The two halves have a gap of 4 and keep separate y positions, because they hold
// different numbers of rows.
void NotesShelfPreview::paintDay(QPainter& painter, const QRectF& body) const
{
    double y = body.top();
    miniHero(painter, QRectF(body.left(), y, body.width(), miniHeroHeight()));
    y += miniHeroHeight() + 4;
    const double half = (body.width() - 4) / 2;
    const std::pair<MiniBlockState, double> blocks[] = {{MiniBlockState::done, 0.8}, {MiniBlockState::done, 0.62},
        {MiniBlockState::running, 0.9}, {MiniBlockState::ahead, 0.7}};
    double blockY = y;
    for (const auto& [state, width] : blocks) {
        miniBlock(painter, QRectF(body.left(), blockY, half, 4), state, width);
        blockY += 4 + 3;
    }
    double logY = y;
    for (double width : {1.0, 0.72, 0.88}) {
        miniLogLine(painter, QRectF(body.left() + half + 4, logY, half, 4), width);
        logY += 4 + 3;
    }
    // The longer half decides: four blocks end at y + 28, past the three log lines at y + 21.
    // Taking off 3 removes the gap after the last row before the usual 4 is added, so the habits
    // start at y + 29.
    y = std::max(blockY, logY) - 3 + 4;
    miniHabits(painter, QRectF(body.left(), y, body.width(), 20));
}
