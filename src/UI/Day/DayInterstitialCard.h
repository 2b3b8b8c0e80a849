/*
 * Declares a card that is configured with one TimeBlock at a time and reports through three
 * callbacks, each of which may stay unset. log and skip are public, so code can take the same path
 * as the two buttons.
 */
#pragma once

#include "Engine/Day/JournalEntry.h"
#include "Engine/Day/TimeBlock.h"
#include "UI/Kit/DayCard.h"

#include <QUuid>

#include <functional>
#include <optional>

class DayButton;
class DayMicButton;
class DayPulseDot;
class DayTextView;
class PanelFocusCoordinator;
class QLabel;

// Between two blocks: asks what happened in the block that just ended and takes one line.
class DayInterstitialCard : public DayCard
{
    Q_OBJECT

public:
    explicit DayInterstitialCard(QWidget* parent = nullptr);

    // Receives the draft text and whether it was typed or spoken.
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
    DayTextView* draftView() const { return m_draftView; }
    DayMicButton* micButton() const { return m_micButton; }
    QLabel* questionLabel() const { return m_questionLabel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void clearDraft();

    DayPulseDot* m_pulse;
    QLabel* m_titleLabel;
    QLabel* m_questionLabel;
    DayTextView* m_draftView;
    DayMicButton* m_micButton;
    DayButton* m_logButton;
    DayButton* m_skipButton;
    // Empty until the first configure; afterwards it names the block that the current draft
    // belongs to.
    std::optional<QUuid> m_blockID;
    // One value covers the whole draft: a single spoken addition marks it all as spoken until the
    // draft is cleared.
    JournalEntry::Source m_draftSource = JournalEntry::Source::typed;
};
