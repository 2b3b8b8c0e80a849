#include "UI/Kit/DayMicButton.h"

#include "UI/Bubble/BubbleTheme.h"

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
