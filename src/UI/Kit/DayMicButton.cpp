/*
 * Switches an action button between a resting and a listening look and draws both symbols itself.
 * setListening hands a symbol name, a tooltip and a tint to the base class, and paintEvent reads
 * the symbol name back to choose what to draw. Nothing here turns a click into a change of state,
 * so the owner has to call setListening.
 */
#include "UI/Kit/DayMicButton.h"

#include "UI/Bubble/BubbleTheme.h"

#include <QPainter>
#include <QPainterPath>

// The tooltip is kept as well as passed on, because listening replaces it and setListening(false)
// puts it back.
DayMicButton::DayMicButton(const QString& tooltip, std::function<void()> handler, QWidget* parent)
    : BubbleActionButton(QStringLiteral("mic"), tooltip, std::move(handler), parent)
    , m_restingTooltip(tooltip)
{
}

void DayMicButton::setListening(bool listening)
{
    if (listening == m_listening)
        return;
    m_listening = listening;
    if (listening) {
        setSymbol(QStringLiteral("waveform"), QStringLiteral("Listening — click to stop"));
        setOverrideTint(BubbleTheme::accentBright());
    } else {
        setSymbol(QStringLiteral("mic"), m_restingTooltip);
        setOverrideTint(std::nullopt);
    }
}

void DayMicButton::paintEvent(QPaintEvent*)
{
    // The shelf's symbol set has no microphone, so the two symbols are drawn here.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isHovering() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(isDown() ? QColor::fromRgbF(1, 1, 1, 0.16f) : BubbleTheme::controlHover());
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QPointF centre = QRectF(rect()).center();
    painter.setPen(QPen(tint(), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    if (symbol() == QLatin1String("waveform")) {
        const double heights[] = {4, 8, 11, 7, 4};
        for (int bar = 0; bar < 5; ++bar) {
            // Bars 0 to 4 land at offsets -6, -3, 0, 3 and 6, so the middle one sits on the
            // centre.
            const double x = centre.x() + (bar - 2) * 3;
            painter.drawLine(QPointF(x, centre.y() - heights[bar] / 2), QPointF(x, centre.y() + heights[bar] / 2));
        }
        return;
    }
    painter.drawRoundedRect(QRectF(centre.x() - 2.5, centre.y() - 6, 5, 8), 2.5, 2.5);
    QPainterPath cup;
    cup.moveTo(centre.x() - 4.5, centre.y() - 1);
    // The curve dips three quarters of the way to its control points, to 2.75 below the centre,
    // where the stem starting at 3 meets it.
    cup.cubicTo(centre.x() - 4.5, centre.y() + 4, centre.x() + 4.5, centre.y() + 4, centre.x() + 4.5, centre.y() - 1);
    painter.drawPath(cup);
    painter.drawLine(QPointF(centre.x(), centre.y() + 3), QPointF(centre.x(), centre.y() + 6));
}
