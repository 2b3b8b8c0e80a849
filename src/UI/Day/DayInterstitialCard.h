#pragma once

#include "Engine/Day/JournalEntry.h"
#include "Engine/Day/TimeBlock.h"
#include "UI/Day/DayViewCard.h"

#include <QUuid>

#include <functional>
#include <optional>

class DayViewButton;
class DayViewMicButton;
class DayViewPulseDot;
class DayViewTextView;
class PanelFocusCoordinator;
class QLabel;

// Between two blocks: asks what happened in the block that just ended and takes one line.
class DayInterstitialCard : public DayViewCard
{
    Q_OBJECT

public:
    explicit DayInterstitialCard(QWidget* parent = nullptr);

    std::function<void(const QString&, JournalEntry::Source)> onLog;
    std::function<void()> onSkip;
    std::function<void()> onRequestVoice;

    void configure(const TimeBlock& block);
    void appendDraft(const QString& text);
    void setListening(bool listening);
    void setFocusCoordinator(PanelFocusCoordinator* coordinator);
    void log();
    void skip();

    const std::optional<QUuid>& blockID() const { return m_blockID; }
    JournalEntry::Source draftSource() const { return m_draftSource; }
    DayViewTextView* draftView() const { return m_draftView; }
    DayViewMicButton* micButton() const { return m_micButton; }
    QLabel* questionLabel() const { return m_questionLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clearDraft();

    DayViewPulseDot* m_pulse;
    QLabel* m_titleLabel;
    QLabel* m_questionLabel;
    DayViewTextView* m_draftView;
    DayViewMicButton* m_micButton;
    DayViewButton* m_logButton;
    DayViewButton* m_skipButton;
    std::optional<QUuid> m_blockID;
    JournalEntry::Source m_draftSource = JournalEntry::Source::typed;
};
