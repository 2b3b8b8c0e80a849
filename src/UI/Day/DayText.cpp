/*
 * Creates, colours and measures the labels of the Day views. A label's colour lives in the
 * WindowText role of its palette, which setColor writes and color reads back. The measuring
 * functions and wrap use the font the label has at that moment, so set the font first.
 */
#include "UI/Day/DayText.h"

#include "UI/Day/DayLabel.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace DayText {

QFont capsFont(double size)
{
    QFont font = ThemeFonts::sans(size, QFont::DemiBold);
    // The spacing is absolute, so it is derived from the size: a size of 9 adds 1.17 pixels after
    // each letter.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.13 * size);
    return font;
}

void caps(QLabel& label, const QString& text, double size, const QColor& color)
{
    label.setFont(capsFont(size));
    label.setText(text.toUpper());
    setColor(label, color);
}

void wrap(QLabel& label, int lines)
{
    label.setWordWrap(true);
    // The limit is fixed from the current font and does not follow a later font change. With a
    // line spacing of 14.2, two lines need 28.4 and get 29.
    label.setMaximumHeight(int(std::ceil(QFontMetricsF(label.font()).lineSpacing() * lines)));
}

QLabel* label(
    QWidget* parent, const QFont& font, const QColor& color, Qt::Alignment alignment, const QString& objectName)
{
    auto* created = new DayLabel(parent);
    created->setFont(font);
    created->setAlignment(alignment | Qt::AlignVCenter);
    created->setTextFormat(Qt::PlainText);
    created->setTextInteractionFlags(Qt::NoTextInteraction);
    created->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!objectName.isEmpty())
        created->setObjectName(objectName);
    setColor(*created, color);
    return created;
}

void setColor(QLabel& label, const QColor& color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

QColor color(const QLabel& label)
{
    return label.palette().color(QPalette::WindowText);
}

int textWidth(const QLabel& label)
{
    return int(std::ceil(QFontMetricsF(label.font()).horizontalAdvance(label.text())));
}

int textHeight(const QLabel& label, int width)
{
    // A width of zero or less is measured as 1, and the very tall box leaves room for the text to
    // wrap downwards.
    const QRectF bounds = QFontMetricsF(label.font())
                              .boundingRect(QRectF(0, 0, qMax(width, 1), 100000), Qt::TextWordWrap, label.text());
    return int(std::ceil(bounds.height()));
}

} // namespace DayText
