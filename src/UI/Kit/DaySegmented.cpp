/*
 * Lays out a row of flat push buttons on a shared rounded track and colours the selected one. A
 * click just calls onSelect with the segment's index; the highlight moves when setSelected runs
 * and the style sheets are rewritten.
 */
#include "UI/Kit/DaySegmented.h"

#include "Platform/Foundation/Text.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

DaySegmented::DaySegmented(const QStringList& titles, bool uppercase, QWidget* parent)
    : QWidget(parent)
    , m_titles(titles)
    , m_uppercase(uppercase)
{
    for (qsizetype index = 0; index < titles.size(); ++index) {
        auto* button = new QPushButton(shownTitle(titles.at(index)), this);
        button->setFlat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setObjectName(QStringLiteral("segment%1").arg(index));
        button->setFont(titleFont());
        // The index is captured by value, so each button goes on reporting its own position.
        connect(button, &QPushButton::clicked, this, [this, index] {
            if (onSelect)
                onSelect(int(index));
        });
        m_buttons.append(button);
    }
    applyLook();
}

QFont DaySegmented::titleFont() const
{
    QFont font = ThemeFonts::sans(9.5, QFont::DemiBold);
    // The spacing is part of the font, so sizeHint counts it when it measures the captions.
    font.setLetterSpacing(QFont::AbsoluteSpacing, m_uppercase ? 1 : 0);
    return font;
}

QString DaySegmented::shownTitle(const QString& title) const
{
    return m_uppercase ? Text::uppercased(title) : title;
}

void DaySegmented::setSelected(int index)
{
    // An index that matches no button, such as -1, leaves every segment without the highlight.
    m_selected = index;
    applyLook();
}

void DaySegmented::applyLook()
{
    for (qsizetype index = 0; index < m_buttons.size(); ++index) {
        const bool chosen = index == m_selected;
        // HexArgb keeps each colour's alpha, which a plain #RRGGBB name would drop.
        m_buttons.at(index)->setStyleSheet(
            QStringLiteral("QPushButton { border: none; border-radius: 6px; background: %1; color: %2; }")
                .arg(chosen ? BubbleTheme::accent().name(QColor::HexArgb) : QStringLiteral("transparent"),
                    (chosen ? BubbleTheme::onAccent() : BubbleTheme::secondaryText()).name(QColor::HexArgb)));
    }
}

QSize DaySegmented::sizeHint() const
{
    const QFontMetricsF metrics(titleFont());
    // The 4 is the inset of 2 on each side that resizeEvent leaves. Captions 30.2 and 41 wide give
    // 4 + 51 + 61 = 116.
    double width = 4;
    for (const QString& title : m_titles)
        width += std::ceil(metrics.horizontalAdvance(shownTitle(title))) + 20;
    return QSize(int(width), 24);
}

void DaySegmented::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Segments are equally wide whatever their captions, and the maximum avoids dividing by zero
    // without titles. Each offset is truncated separately, so rounding does not add up: a width of
    // 104 with three segments puts them at 2, 35 and 68, each 33 wide.
    const double segment = (width() - 4) / double(std::max<qsizetype>(1, m_buttons.size()));
    for (qsizetype index = 0; index < m_buttons.size(); ++index)
        m_buttons.at(index)->setGeometry(int(2 + index * segment), 2, int(segment), height() - 4);
}

void DaySegmented::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.05f));
}
