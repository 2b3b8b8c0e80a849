/*
 * Lays out a row of flat buttons over a rounded track and highlights the selected one. A click
 * only reports its index through onSelect; the highlight moves when the owner calls setSelected.
 * Buttons and titles share one order, so an index means the same segment in both. The refresh step
 * restyles every button from m_selected.
 */
#include "UI/Day/DayViewSegmented.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>

#include <cmath>

DayViewSegmented::DayViewSegmented(const QStringList& titles, bool uppercase, QWidget* parent)
    : QWidget(parent)
    , m_titles(titles)
    , m_uppercase(uppercase)
{
    for (int index = 0; index < titles.size(); ++index) {
        auto* button = new QPushButton(uppercase ? titles[index].toUpper() : titles[index], this);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(QStringLiteral("segment%1").arg(index));
        // The index is captured by value, so each button keeps its own number after the loop ends.
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (onSelect)
                onSelect(index);
        });
        m_buttons.append(button);
    }
    refresh();
}

void DayViewSegmented::setSelected(int index)
{
    // The index is not range-checked: a value that matches no button, such as -1, leaves all
    // segments unhighlighted.
    m_selected = index;
    refresh();
}

QFont DayViewSegmented::titleFont() const
{
    QFont font = ThemeFonts::sans(9.5, QFont::DemiBold);
    // Upper-case titles get one pixel of extra letter spacing; sizeHint measures with this font
    // too, so the spacing is counted.
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_uppercase ? 1 : 0);
    return font;
}

QSize DayViewSegmented::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // Starts with the 2-pixel margins at both ends, then adds 20 per title. Titles 30.2 and 40
    // wide give 4 + 51 + 60 = 115.
    double width = 4;
    for (const QString& title : m_titles)
        width += std::ceil(metrics.horizontalAdvance(m_uppercase ? title.toUpper() : title)) + 20;
    return QSize(int(width), 24);
}

void DayViewSegmented::refresh()
{
    for (int index = 0; index < m_buttons.size(); ++index) {
        const bool isSelected = index == m_selected;
        m_buttons[index]->setFont(titleFont());
        // Colours are written with their alpha first, as #AARRGGBB, so translucent theme colours
        // keep their transparency in the style sheet.
        m_buttons[index]->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 6px; "
                           "background: %1; color: %2; }")
                .arg(isSelected ? BubbleTheme::accent().name(QColor::HexArgb) : QStringLiteral("transparent"),
                    (isSelected ? BubbleTheme::onAccent() : BubbleTheme::secondaryText()).name(QColor::HexArgb)));
    }
}

void DayViewSegmented::resizeEvent(QResizeEvent*)
{
    // The divisor is at least 1, so an empty title list does not divide by zero. At a width of
    // 204, three buttons get 66.67 each: they start at 2, 68 and 135 and are 66 wide.
    const double width = (this->width() - 4.0) / std::max<qsizetype>(1, m_buttons.size());
    for (int index = 0; index < m_buttons.size(); ++index)
        m_buttons[index]->setGeometry(int(2 + index * width), 2, int(width), height() - 4);
}

void DayViewSegmented::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.05f));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}
