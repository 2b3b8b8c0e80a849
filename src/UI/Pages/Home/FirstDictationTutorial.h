#pragma once

#include "Engine/DictationState.h"
#include "Engine/SpeechModelState.h"
#include "Input/ShortcutRecovery.h"
#include "Input/TalkMode.h"
#include "UI/Control/ControlPageServices.h"
#include "UI/Kit/RoundedPanel.h"

#include <functional>
#include <optional>

class MirvaneButton;
class QPlainTextEdit;
class QStackedLayout;
class SymbolBadge;
class ThemeLabel;

// Teaches the one gesture: cursor in a text field, the talk shortcut, speak, and the words are
// typed. Three steps for the user's talk mode and shortcut, a practice box that receives the
// ordinary paste of a dictation, a status line that names whatever stands in the way; once a
// dictation's words reach the practice box it turns into a success view in place, and a
// dictation that went elsewhere is named on the status line so that the user can try again.
class FirstDictationTutorial final : public RoundedPanel
{
    Q_OBJECT

public:
    FirstDictationTutorial(
        const ControlPageServices& services, bool success, std::function<void()> onDone, QWidget* parent = nullptr);

    static constexpr double focusDelaySeconds = 0.5;

    // Where a dictation made while the practice part was shown ended up.
    enum class PracticeOutcome { reachedPracticeBox, wentToNotes, wentElsewhere, nothingArrived };
    // What the card can see of a dictation's effects, taken when it starts and when it ends.
    struct PracticeSnapshot
    {
        QString practiceText;
        qint64 dictationCount = 0;
        qsizetype noteCount = 0;
    };
    static PracticeOutcome practiceOutcome(const PracticeSnapshot& started, const PracticeSnapshot& ended);

    struct Status
    {
        DictationState state = DictationState::idle;
        TalkMode talkMode = TalkMode::hold;
        std::optional<ShortcutRecovery> recovery;
        bool hotkeyReady = false;
        SpeechModelState speech = SpeechModelState::notStarted;
        // Of the last dictation, when it missed the practice box.
        std::optional<PracticeOutcome> missedPractice;
    };
    static QString statusText(const Status& status);
    static QString holdOrPressInstruction(TalkMode mode);
    static QString releaseInstruction(TalkMode mode);

    bool isSuccess() const { return m_success; }
    void setSuccess(bool success);

    ThemeLabel* titleLabel() const { return m_title; }
    ThemeLabel* statusLabel() const { return m_status; }
    QWidget* statusDot() const { return m_dot; }
    MirvaneButton* skipButton() const { return m_skip; }
    MirvaneButton* startButton() const { return m_start; }
    QPlainTextEdit* practiceBox() const { return m_practice; }
    ThemeLabel* placeholder() const { return m_placeholder; }
    // The key chips of step 2.
    QWidget* shortcutChips() const { return m_chips; }
    QList<ThemeLabel*> stepTexts() const { return m_steps; }

Q_SIGNALS:
    // A dictation ended with its words in the practice box.
    void dictationReachedPracticeBox();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPractice();
    QWidget* buildSuccess();
    void rebuildChips();
    void refresh();
    void refreshPracticeBorder();
    void followDictation();
    PracticeSnapshot practiceSnapshot() const;

    ControlPageServices m_services;
    bool m_success;
    std::function<void()> m_onDone;
    bool m_focusScheduled = false;
    // Taken when the dictation now in flight started; absent while idle.
    std::optional<PracticeSnapshot> m_dictationStart;
    std::optional<PracticeOutcome> m_missedPractice;
    SymbolBadge* m_icon = nullptr;
    ThemeLabel* m_title = nullptr;
    ThemeLabel* m_subtitle = nullptr;
    MirvaneButton* m_skip = nullptr;
    MirvaneButton* m_start = nullptr;
    QWidget* m_practicePart = nullptr;
    QWidget* m_successPart = nullptr;
    RoundedPanel* m_dictatedFrame = nullptr;
    ThemeLabel* m_dictated = nullptr;
    QList<ThemeLabel*> m_steps;
    QWidget* m_chips = nullptr;
    RoundedPanel* m_practiceFrame = nullptr;
    QPlainTextEdit* m_practice = nullptr;
    ThemeLabel* m_placeholder = nullptr;
    QWidget* m_dot = nullptr;
    ThemeLabel* m_status = nullptr;
};
