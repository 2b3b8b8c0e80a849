#pragma once

#include "UI/Bubble/BubbleActionButton.h"

// The microphone toggle of the Day views: "mic" at rest, "waveform" in the bright accent while
// its dictation listens.
class DayViewMicButton : public BubbleActionButton
{
    Q_OBJECT

public:
    DayViewMicButton(const QString& tooltip, std::function<void()> handler, QWidget* parent = nullptr);

    void setListening(bool listening);
    bool isListening() const { return m_listening; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_restingTooltip;
    bool m_listening = false;
};
