/*
 * Declares a widget that takes a day's snapshot, entries and review through configure() and offers
 * two std::function members through which actions and voice requests can leave it. It holds its
 * own copy of the review next to the current mode, entry kind, draft source and listening target,
 * and these can be read from outside but not assigned directly. The child widgets are reachable
 * through accessors as well, so calling code can work on the real controls.
 */
#pragma once

#include "Engine/Day/DayReview.h"
#include "Engine/Day/DaySnapshot.h"
#include "Engine/Day/JournalEntry.h"
#include "Engine/DayVoiceTarget.h"
#include "UI/Day/DayAction.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

// Pointers to these types need no more than a declaration, which keeps their headers out of
// whatever includes this one. Code that calls into one of them has to include its header itself.
class DayButton;
class DayDivider;
class DayFocusRatingCard;
class DayFocusTrackerCard;
class DayInterstitialCard;
class DayJournalRow;
class DayMicButton;
class DayReviewField;
class DaySegmented;
class DayTextField;
class PanelFocusCoordinator;
class QLabel;
class QScrollArea;

// The journal pane of the Day tab: the rapid log with the focus tracker and the between-blocks
// card, or the end-of-day review. It reports what the user does and owns no data.
class DayJournalView : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { log, review };

    // With a parent, Qt deletes the view together with that parent; without one, the caller owns
    // it.
    explicit DayJournalView(QWidget* parent = nullptr);

    // `existing` trimmed of spaces and tabs, one space, then `text`; `text` alone when nothing is left.
    static QString appending(const QString& text, const QString& existing);

    // An unassigned std::function is empty and calling it throws std::bad_function_call, so test
    // these two before a call.
    std::function<void(const DayAction&)> onAction;
    std::function<void(DayVoiceTarget)> onRequestVoice;
    // Null until assigned. A plain pointer does not keep the coordinator alive, so the coordinator
    // has to outlive its use here.
    PanelFocusCoordinator* focusCoordinator = nullptr;

    // Pass std::nullopt for `interstitial` when there is no such block.
    void configure(const DaySnapshot& snapshot, const QList<JournalEntry>& entries, const DayReview& review,
        const std::optional<TimeBlock>& interstitial, int focusLength, int breakLength);
    void deliverVoiceTranscript(const QString& text, DayVoiceTarget target);
    void refreshReviewFooter(const DayReview& review);
    void propagateFocus();
    void setListening(std::optional<DayVoiceTarget> target);
    void setMode(Mode mode);
    void selectKind(JournalEntry::Kind kind);
    void commitLogInput();
    void pressLogMic();
    void carry();
    void pickRating(int value);

    Mode mode() const { return m_mode; }
    JournalEntry::Kind logKind() const { return m_logKind; }
    JournalEntry::Source draftSource() const { return m_draftSource; }
    // Returns a reference to the member, so a caller that holds on to it sees later changes; copy
    // it to keep the old state.
    const DayReview& review() const { return m_review; }
    const std::optional<DayVoiceTarget>& listening() const { return m_listening; }
    // The same goes for the row and field lists: copy them before a loop that could add or drop
    // widgets.
    const QList<DayJournalRow*>& entryRows() const { return m_entryRows; }
    const QList<DayReviewField*>& reviewFields() const { return m_reviewFields; }
    DayFocusTrackerCard* focusCard() const { return m_focusCard; }
    DayInterstitialCard* interstitialCard() const { return m_interstitialCard; }
    DayFocusRatingCard* ratingCard() const { return m_ratingCard; }
    DayTextField* inputField() const { return m_inputField; }
    DayMicButton* logMic() const { return m_logMic; }
    DayButton* carryButton() const { return m_carryButton; }
    QLabel* entriesEmpty() const { return m_entriesEmpty; }
    QLabel* reviewMeta() const { return m_reviewMeta; }
    QScrollArea* entriesScroll() const { return m_entriesScroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void send(const DayAction& action) const;
    void syncEntryRows(qsizetype count);
    void updateReview(int field, const QString& text);
    void layoutLog();
    void layoutEntries();
    void layoutReview();

    // The widget pointers have no default value, so the constructor has to set each one before an
    // accessor or a layout method reads it.
    QLabel* m_headerLabel;
    DaySegmented* m_modeSwitch;
    QWidget* m_logContainer;
    DayFocusTrackerCard* m_focusCard;
    DayInterstitialCard* m_interstitialCard;
    QScrollArea* m_entriesScroll;
    QWidget* m_entriesList;
    QLabel* m_entriesEmpty;
    QList<DayJournalRow*> m_entryRows;
    DayDivider* m_logFooterDivider;
    QList<DayButton*> m_kindButtons;
    QLabel* m_kindGlyph;
    DayTextField* m_inputField;
    DayMicButton* m_logMic;
    QLabel* m_returnHint;
    QWidget* m_reviewContainer;
    QScrollArea* m_reviewScroll;
    QWidget* m_reviewList;
    QLabel* m_reviewHint;
    QList<DayReviewField*> m_reviewFields;
    DayFocusRatingCard* m_ratingCard;
    DayDivider* m_reviewFooterDivider;
    QLabel* m_reviewMeta;
    DayButton* m_carryButton;
    Mode m_mode = Mode::log;
    JournalEntry::Kind m_logKind = JournalEntry::Kind::note;
    DayReview m_review;
    int m_entryCount = 0;
    // An empty optional differs from any id, so the absence of an entry needs no reserved QUuid.
    std::optional<QUuid> m_lastEntryID;
    int m_entryRowsShown = 0;
    bool m_pendingScrollToNewest = false;
    QHash<QString, QString> m_carried;
    JournalEntry::Source m_draftSource = JournalEntry::Source::typed;
    std::optional<DayVoiceTarget> m_listening;
};
