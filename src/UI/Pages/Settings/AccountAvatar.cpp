/*
 * Paints a circle with either a letter or a person symbol, depending on whether an initial is set.
 * Mouse events pass through to whatever lies beneath.
 */
#include "UI/Pages/Settings/AccountAvatar.h"

#include "UI/Kit/Pictograms.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QPainter>

AccountAvatar::AccountAvatar(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(48, 48);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AccountAvatar::setInitial(std::optional<QString> initial)
{
    m_initial = std::move(initial);
    update();
}

void AccountAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(rect());
    painter.setPen(Qt::NoPen);
    // The letter's background is a fixed colour, while the wash follows the theme.
    painter.setBrush(m_initial ? initialColor() : Theme::color(Theme::orangeWash, this));
    painter.drawEllipse(circle);
    // Tests for a missing initial, not an empty one: an empty string gives the coloured circle
    // without a letter.
    if (!m_initial) {
        Pictograms::paint(painter, PictogramFamily::settings, QStringLiteral("person.fill"), circle, 16,
            Theme::color(Theme::orange, this));
        return;
    }
    painter.setFont(ThemeFonts::serif(20));
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, *m_initial);
}
