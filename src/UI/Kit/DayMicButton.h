#pragma once

#include "UI/Bubble/BubbleActionButton.h"

// The microphone toggle of the Day views: "mic" at rest, "waveform" in the bright accent
// while it listens.
class DayMicButton : public BubbleActionButton
{
    Q_OBJECT

public:
    DayMicButton(const QString& tooltip, std::function<void()> handler, QWidget* parent = nullptr);

    bool isListening() const { return m_listening; }
    void setListening(bool listening);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_restingTooltip;
    bool m_listening = false;
};
