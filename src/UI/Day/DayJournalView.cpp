/*
 * Runs the two pages of the journal: a log with entry rows, cards and an input line, and a review
 * with questions, a rating and a carry button. configure pushes the day's data into both pages,
 * reusing row widgets and sparing text that is being edited. User input goes the other way, as
 * DayAction values through send, or as voice requests whose transcript comes back through
 * deliverVoiceTranscript. Widgets are placed by hand, so a change in what is shown has to be
 * followed by layoutLog or layoutReview.
 */
#include "UI/Day/DayJournalView.h"

#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayDivider.h"
#include "UI/Day/DayFocusRatingCard.h"
#include "UI/Day/DayFocusTrackerCard.h"
#include "UI/Day/DayInterstitialCard.h"
#include "UI/Day/DayJournalKinds.h"
#include "UI/Day/DayJournalRow.h"
#include "UI/Day/DayReviewField.h"
#include "UI/Day/DayScrollArea.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayButton.h"
#include "UI/Kit/DayMicButton.h"
#include "UI/Kit/DaySegmented.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Kit/DayTextView.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

namespace {

// Returns a reference, so the same lookup serves for reading and writing. The index is a position
// in m_reviewFields, so the order of DayReviewField::allKinds has to match these cases; any other
// number lands on next.
QString& answer(DayReview& review, int field)
{
    switch (field) {
    case 0:
        return review.highlight;
    case 1:
        return review.plus;
    case 2:
        return review.minus;
    default:
        return review.next;
    }
}

} // namespace

// Trims blanks from both ends of the existing text and joins the new text with one space. "  ship
// it " plus "today" gives "ship it today", while an existing text of blanks alone gives just
// "today". Line breaks at the ends are kept, and the new text is not trimmed.
QString DayJournalView::appending(const QString& text, const QString& existing)
{
    qsizetype first = 0;
    qsizetype last = existing.size();
    // Tabs and the space separators; never line breaks.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (first < last && blank(existing[first]))
        ++first;
    // Stops at first, so a text made only of blanks ends as an empty range instead of running past
    // the start.
    while (last > first && blank(existing[last - 1]))
        --last;
    const QString kept = existing.mid(first, last - first);
    return kept.isEmpty() ? text : kept + u' ' + text;
}

DayJournalView::DayJournalView(QWidget* parent)
    : QWidget(parent)
    , m_headerLabel(DayText::label(this, DayText::capsFont(10), BubbleTheme::tertiaryText()))
    , m_modeSwitch(new DaySegmented({QStringLiteral("Log"), QStringLiteral("Review")}, true, this))
    , m_logContainer(new QWidget(this))
    , m_focusCard(new DayFocusTrackerCard(m_logContainer))
    , m_interstitialCard(new DayInterstitialCard(m_logContainer))
    , m_entriesList(new QWidget)
    , m_entriesEmpty(DayText::label(
          m_entriesList, ThemeFonts::sans(12), BubbleTheme::faintText(), Qt::AlignLeft, QStringLiteral("entriesEmpty")))
    , m_logFooterDivider(new DayDivider(false, m_logContainer))
    , m_kindGlyph(DayText::label(m_logContainer, ThemeFonts::mono(12, QFont::Medium), BubbleTheme::secondaryText(),
          Qt::AlignHCenter, QStringLiteral("kindGlyph")))
    , m_inputField(
          new DayTextField(QStringLiteral("Rapid log — one line"), 12.5, false, Qt::AlignLeft, false, m_logContainer))
    , m_logMic(new DayMicButton(
          QStringLiteral("Speak a line"), [this] { pressLogMic(); }, m_logContainer))
    , m_returnHint(DayText::label(m_logContainer, ThemeFonts::mono(10), BubbleTheme::faintText()))
    , m_reviewContainer(new QWidget(this))
    , m_reviewList(new QWidget)
    , m_reviewHint(DayText::label(m_reviewList, ThemeFonts::mono(10.5), BubbleTheme::faintText()))
    , m_ratingCard(new DayFocusRatingCard(m_reviewList))
    , m_reviewFooterDivider(new DayDivider(false, m_reviewContainer))
    , m_reviewMeta(DayText::label(m_reviewContainer, ThemeFonts::mono(10.5), BubbleTheme::faintText(), Qt::AlignLeft,
          QStringLiteral("reviewMeta")))
    , m_carryButton(new DayButton(
          QStringLiteral("Carry into tomorrow"), DayButton::Style::secondary, QString(), {}, m_reviewContainer))
{
    DayText::caps(*m_headerLabel, QStringLiteral("Journal"), 10, BubbleTheme::tertiaryText());
    m_modeSwitch->setObjectName(QStringLiteral("journalMode"));
    m_modeSwitch->onSelect = [this](int index) { setMode(index == 1 ? Mode::review : Mode::log); };
    m_focusCard->setObjectName(QStringLiteral("focusCard"));
    m_interstitialCard->setObjectName(QStringLiteral("interstitialCard"));
    // The list widget was created without a parent and is handed to its scroll area here; the
    // review list is treated the same way below.
    m_entriesScroll = new DayScrollArea(m_entriesList, m_logContainer);
    m_entriesEmpty->setWordWrap(true);
    m_entriesEmpty->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DayText::wrap(*m_entriesEmpty, 3);
    // Buttons are appended in the order of DayJournalKinds::all, and selectKind relies on equal
    // indexes in both lists.
    for (JournalEntry::Kind kind : DayJournalKinds::all()) {
        auto* button = new DayButton(
            DayJournalKinds::title(kind), DayButton::Style::secondary, QString(), [this, kind] { selectKind(kind); },
            m_logContainer);
        button->textSize = 10;
        button->horizontalPadding = 8;
        button->verticalHeight = 24;
        button->setObjectName(QStringLiteral("kind-") + JournalEntry::rawValue(kind));
        m_kindButtons.append(button);
    }
    m_inputField->setObjectName(QStringLiteral("logInput"));
    m_inputField->characterLimit = JournalEntry::textLimit;
    m_inputField->onCommit = [this](const QString&) { commitLogInput(); };
    // A spoken draft that the user erases completely counts as typed again; a partly edited one
    // stays spoken.
    m_inputField->onChange = [this](const QString& text) {
        if (text.isEmpty())
            m_draftSource = JournalEntry::Source::typed;
    };
    m_logMic->setObjectName(QStringLiteral("logMic"));
    m_returnHint->setText(QStringLiteral("↵"));
    m_reviewScroll = new DayScrollArea(m_reviewList, m_reviewContainer);
    m_reviewHint->setText(QStringLiteral("Plus · Minus · Next — five minutes, one line each"));
    for (DayReviewField::Kind kind : DayReviewField::allKinds()) {
        auto* field = new DayReviewField(kind, JournalEntry::textLimit, m_reviewList);
        // Taken before the append, so it equals the field's position in m_reviewFields. The
        // handler below copies it, because the loop variable is gone by the time text changes.
        const int index = int(m_reviewFields.size());
        field->setObjectName(QStringLiteral("reviewField%1").arg(index));
        field->onChange = [this, index](const QString& text) { updateReview(index, text); };
        m_reviewFields.append(field);
    }
    m_ratingCard->setObjectName(QStringLiteral("ratingCard"));
    m_ratingCard->onPick = [this](int value) { pickRating(value); };
    m_carryButton->setObjectName(QStringLiteral("carryButton"));
    m_carryButton->textSize = 11;
    m_carryButton->horizontalPadding = 20;
    m_carryButton->verticalHeight = 26;
    m_carryButton->onClick = [this] { carry(); };
    m_interstitialCard->onLog
        = [this](const QString& text, JournalEntry::Source source) { send(DayAction::logInterstitial(text, source)); };
    m_interstitialCard->onSkip = [this] { send(DayAction::plain(DayAction::Kind::skipInterstitial)); };
    m_interstitialCard->onRequestVoice = [this] {
        if (onRequestVoice)
            onRequestVoice(DayVoiceTarget::interstitial);
    };
    // Has to come after the button loop, since it styles the buttons as well as the glyph beside
    // the input.
    selectKind(JournalEntry::Kind::note);
    m_reviewContainer->hide();
}

void DayJournalView::send(const DayAction& action) const
{
    if (onAction)
        onAction(action);
}

void DayJournalView::configure(const DaySnapshot& snapshot, const QList<JournalEntry>& entries, const DayReview& review,
    const std::optional<TimeBlock>& interstitial, int focusLength, int breakLength)
{
    m_review = review;
    m_entryCount = int(entries.size());
    // The tracker needs both a planned focus session and today's date, so past and future days
    // leave its space to the entries.
    const bool tracker = snapshot.focusSessionsPlanned(focusLength) > 0 && snapshot.isToday();
    m_focusCard->setVisible(tracker);
    if (tracker)
        m_focusCard->configure(snapshot, focusLength, breakLength);
    m_interstitialCard->setVisible(interstitial.has_value());
    if (interstitial)
        m_interstitialCard->configure(*interstitial);
    const std::optional<QUuid> newest = entries.isEmpty() ? std::nullopt : std::optional<QUuid>(entries.last().id);
    // The last entry is taken as the newest. Going from 3 rows to 4 with a new last id asks for a
    // scroll, while an edit or a deletion does not, because the count has not grown. The scroll
    // itself waits for layoutEntries, when the row heights are known.
    if (newest && newest != m_lastEntryID && m_entryRowsShown < entries.size())
        m_pendingScrollToNewest = true;
    m_lastEntryID = newest;
    m_entryRowsShown = int(entries.size());
    // Must run before the loop below, which expects exactly one row for each entry.
    syncEntryRows(entries.size());
    for (qsizetype index = 0; index < entries.size(); ++index)
        m_entryRows[index]->configure(entries[index]);
    m_entriesEmpty->setVisible(entries.isEmpty());
    m_entriesEmpty->setText(snapshot.isToday() ? QStringLiteral("Nothing logged yet. One line is enough.")
            : snapshot.isPast()                ? QStringLiteral("Nothing was logged that day.")
                                : QStringLiteral("Nothing logged ahead of time — the log fills itself in "
                                                 "as the day runs."));
    for (qsizetype index = 0; index < m_reviewFields.size(); ++index) {
        DayTextView* editor = m_reviewFields[index]->editor();
        const QString& stored = answer(m_review, int(index));
        // An editor with the focus is left alone, as replacing its text would disturb the user's
        // typing. Equal text is not set again.
        if (editor->text() != stored && !editor->hasFocus())
            editor->setText(stored);
    }
    m_ratingCard->showRating(m_review.focus);
    // Relies on m_review and m_entryCount set above, and lays out the review page itself, so only
    // the log page needs a layout call afterwards.
    refreshReviewFooter(m_review);
    // Comes after syncEntryRows because newly made rows do not have the focus coordinator yet.
    propagateFocus();
    layoutLog();
}

// Adds or removes rows at the end only. Rows belong to a position rather than an entry, so the
// caller has to configure each one afterwards.
void DayJournalView::syncEntryRows(qsizetype count)
{
    while (m_entryRows.size() > count)
        delete m_entryRows.takeLast();
    while (m_entryRows.size() < count) {
        auto* row = new DayJournalRow(m_entriesList);
        row->setObjectName(QStringLiteral("journalRow"));
        row->onCommit = [this](const QUuid& id, const QString& text) { send(DayAction::editJournal(id, text)); };
        row->onAction = [this](const DayAction& action) { send(action); };
        // Qt keeps a child hidden when it is added to a parent that is already visible, so a new
        // row must be shown explicitly.
        row->show();
        m_entryRows.append(row);
    }
}

void DayJournalView::deliverVoiceTranscript(const QString& text, DayVoiceTarget target)
{
    switch (target) {
    case DayVoiceTarget::journal:
        m_draftSource = JournalEntry::Source::spoken;
        // Speech is added after what is already in the field, and the cut at the limit drops the
        // end of the new text.
        m_inputField->setText(appending(text, m_inputField->text()).left(JournalEntry::textLimit));
        // When the review page is showing, the text still waits in the field but the focus is not
        // taken.
        if (window() && m_inputField->isVisible()) {
            m_inputField->setFocus();
            m_inputField->moveCaretToEnd();
        }
        break;
    case DayVoiceTarget::interstitial:
        m_interstitialCard->appendDraft(text);
        break;
    // A transcript for the plan has no field in this view and is ignored.
    case DayVoiceTarget::plan:
        break;
    }
}

void DayJournalView::commitLogInput()
{
    const QString text = m_inputField->text().trimmed();
    if (text.isEmpty())
        return;
    // Saved before the field is cleared, because an empty change reported by the field would reset
    // m_draftSource to typed and a spoken line would lose its mark.
    const JournalEntry::Source source = m_draftSource;
    // The field is emptied before the action is sent, so anything that runs in response already
    // sees a finished draft. Text made only of blanks never gets this far and stays in the field.
    m_inputField->clear();
    m_draftSource = JournalEntry::Source::typed;
    send(DayAction::logJournal(text, m_logKind, source));
}

// The button does three things. While the journal is listening, a press repeats the voice request;
// otherwise a press with text in the field commits the line; with an empty field it asks for
// voice. Listening is checked first, so text already in the field does not turn that press into a
// commit.
void DayJournalView::pressLogMic()
{
    if (m_listening == DayVoiceTarget::journal) {
        if (onRequestVoice)
            onRequestVoice(DayVoiceTarget::journal);
        return;
    }
    if (!m_inputField->text().trimmed().isEmpty()) {
        commitLogInput();
        return;
    }
    if (onRequestVoice)
        onRequestVoice(DayVoiceTarget::journal);
}

void DayJournalView::selectKind(JournalEntry::Kind kind)
{
    m_logKind = kind;
    // Restyles the whole set, so exactly the button of the chosen kind is primary.
    for (qsizetype index = 0; index < m_kindButtons.size(); ++index)
        m_kindButtons[index]->setStyle(
            DayJournalKinds::all()[index] == kind ? DayButton::Style::primary : DayButton::Style::secondary);
    m_kindGlyph->setText(DayJournalKinds::glyph(kind));
    DayText::setColor(*m_kindGlyph, DayJournalKinds::color(kind));
}

void DayJournalView::setListening(std::optional<DayVoiceTarget> target)
{
    m_listening = target;
    // An empty optional compares unequal to any target, so passing none turns both microphones
    // off, and so does the plan target.
    m_logMic->setListening(target == DayVoiceTarget::journal);
    m_interstitialCard->setListening(target == DayVoiceTarget::interstitial);
}

void DayJournalView::refreshReviewFooter(const DayReview& review)
{
    // configure and carry pass m_review itself, in which case this assigns the value to itself and
    // changes nothing.
    m_review = review;
    m_reviewMeta->setText(QStringLiteral("%1 of 4 written · ").arg(review.written())
        + (m_entryCount == 1 ? QStringLiteral("1 log line") : QStringLiteral("%1 log lines").arg(m_entryCount)));
    const QString next = review.next.trimmed();
    // Set before layoutReview runs, because the space for the meta text depends on whether the
    // button is hidden.
    m_carryButton->setVisible(!next.isEmpty());
    // The button counts as done only while the text equals what was carried for that day: after
    // carrying "Call Ann", changing it to "Call Ann early" offers the button again. contains is
    // needed because value returns an empty string for an unknown day, which would match an empty
    // next.
    if (m_carried.contains(review.day) && m_carried.value(review.day) == next) {
        m_carryButton->setTitle(QStringLiteral("Carried into tomorrow ✓"));
        m_carryButton->setStyle(DayButton::Style::ghost);
    } else {
        m_carryButton->setTitle(QStringLiteral("Carry into tomorrow"));
        m_carryButton->setStyle(DayButton::Style::secondary);
    }
    layoutReview();
}

void DayJournalView::carry()
{
    const QString next = m_review.next.trimmed();
    if (next.isEmpty())
        return;
    // Pressing again with unchanged text sends nothing, so the same line is not carried twice from
    // this view.
    if (m_carried.contains(m_review.day) && m_carried.value(m_review.day) == next)
        return;
    // Recorded before sending, so a refresh triggered by the action already finds the line marked
    // as carried.
    m_carried.insert(m_review.day, next);
    send(DayAction::carryIntoTomorrow(next));
    refreshReviewFooter(m_review);
}

void DayJournalView::updateReview(int field, const QString& text)
{
    // Cuts the answer to the limit in the local copy, then sends the whole review rather than the
    // one field. The footer is not touched here; configure refreshes it.
    answer(m_review, field) = text.left(JournalEntry::textLimit);
    send(DayAction::updateReview(m_review));
}

void DayJournalView::pickRating(int value)
{
    // Picking the current rating again clears it: with 4 stored, a second 4 gives 0, while a 3
    // replaces it.
    m_review.focus = value == m_review.focus ? 0 : value;
    m_ratingCard->showRating(m_review.focus);
    send(DayAction::updateReview(m_review));
}

void DayJournalView::setMode(Mode mode)
{
    m_mode = mode;
    m_modeSwitch->setSelected(mode == Mode::review ? 1 : 0);
    m_logContainer->setVisible(mode == Mode::log);
    m_reviewContainer->setVisible(mode == Mode::review);
    // Neither container's visibility changes this widget's size, so the layout is run by hand; the
    // handler does not use its argument.
    resizeEvent(nullptr);
}

void DayJournalView::propagateFocus()
{
    m_inputField->focusCoordinator = focusCoordinator;
    m_interstitialCard->setFocusCoordinator(focusCoordinator);
    for (DayReviewField* field : m_reviewFields)
        field->setFocusCoordinator(focusCoordinator);
    // Reaches only the rows that exist now, which is why configure calls this each time.
    for (DayJournalRow* row : m_entryRows)
        row->setFocusCoordinator(focusCoordinator);
}

void DayJournalView::resizeEvent(QResizeEvent*)
{
    m_headerLabel->setGeometry(14, 13, 120, 13);
    const QSize switchSize = m_modeSwitch->sizeHint();
    m_modeSwitch->setGeometry(width() - 14 - switchSize.width(), 6, switchSize.width(), switchSize.height());
    // The header takes the top 34 pixels. Both pages get the same rectangle, and setMode decides
    // which one is seen.
    const QRect content(0, 34, width(), std::max(height() - 34, 0));
    m_logContainer->setGeometry(content);
    m_reviewContainer->setGeometry(content);
    layoutLog();
    layoutReview();
}

void DayJournalView::layoutLog()
{
    const int w = m_logContainer->width();
    const int h = m_logContainer->height();
    const int inner = std::max(w - 28, 0);
    int y = 0;
    // isHidden asks about the card's own flag. isVisible would also be false while the log page is
    // hidden, and the card would lose its place in the layout.
    if (!m_focusCard->isHidden()) {
        m_focusCard->setGeometry(14, 0, inner, 76);
        y = 86;
    }
    if (!m_interstitialCard->isHidden()) {
        m_interstitialCard->setGeometry(14, y, inner, 128);
        // Each card is followed by a gap of 10. With both shown the entries start at 86 + 138 =
        // 224, with only this one at 138.
        y += 138;
    }
    const int footer = h - 68;
    // The entries get what is left between the cards and the 68-pixel footer: at height 400 the
    // footer starts at 332, so with both cards 108 remain. A view that is too short gives 0
    // instead of a negative height.
    m_entriesScroll->setGeometry(0, y, w, std::max(footer - y, 0));
    m_logFooterDivider->setGeometry(0, footer, w, 1);
    // Four buttons share the width with three gaps of 4. At width 320, inner is 292 and each
    // button gets 70, so the last runs from 236 to 306, which leaves the margin of 14.
    const int buttonWidth = int(std::floor((inner - 12) * 0.25));
    for (qsizetype index = 0; index < m_kindButtons.size(); ++index)
        m_kindButtons[index]->setGeometry(int(14 + index * (buttonWidth + 4)), footer + 10, buttonWidth, 24);
    m_kindGlyph->setGeometry(14, footer + 41, 12, 16);
    m_returnHint->setGeometry(w - 26, footer + 42, 12, 14);
    m_logMic->setGeometry(m_returnHint->x() - 28, footer + 38, 22, 22);
    // Placed last because it fills the space left of the microphone. At width 320 the hint is at
    // 294, the microphone at 266, and the field runs from 32 to 258.
    m_inputField->setGeometry(32, footer + 41, std::max(m_logMic->x() - 40, 0), 18);
    layoutEntries();
}

void DayJournalView::layoutEntries()
{
    const int w = m_entriesScroll->width();
    const int visible = m_entriesScroll->height();
    const int lineWidth = std::max(w - 28, 1);
    if (!m_entriesEmpty->isHidden()) {
        m_entriesEmpty->setGeometry(14, 14, lineWidth, 34);
        // The minimum of 60 keeps room for the message, which ends at 48, when the visible area is
        // very low.
        m_entriesList->resize(w, std::max(visible, 60));
        return;
    }
    int y = 4;
    for (DayJournalRow* row : m_entryRows) {
        // The height depends on how the text wraps at this width, so rows are measured again on
        // each layout. Two rows of 18 give 4 + 28 + 28 + 4 = 64 in all.
        const int rowHeight = row->preferredHeight(lineWidth);
        row->setGeometry(14, y, lineWidth, rowHeight);
        y += rowHeight + 10;
    }
    y += 4;
    m_entriesList->resize(w, std::max(y, visible));
    if (m_pendingScrollToNewest) {
        // Cleared once used, so later layouts leave the user's scroll position alone. The list is
        // resized first because a scroll bar limits its value to the current range.
        m_pendingScrollToNewest = false;
        m_entriesScroll->verticalScrollBar()->setValue(std::max(m_entriesList->height() - visible, 0));
    }
}

void DayJournalView::layoutReview()
{
    const int w = m_reviewContainer->width();
    const int h = m_reviewContainer->height();
    const int inner = std::max(w - 28, 1);
    m_reviewScroll->setGeometry(0, 0, w, std::max(h - 44, 0));
    m_reviewHint->setGeometry(14, 2, inner, 15);
    // Fields are 74 high and start every 83 pixels. The fourth starts at 272 and ends at 346, 9
    // above the rating card, so a change in their number or height also means moving the fixed 355
    // and 407.
    for (qsizetype index = 0; index < m_reviewFields.size(); ++index)
        m_reviewFields[index]->setGeometry(14, int(23 + 83 * index), inner, 74);
    m_ratingCard->setGeometry(14, 355, inner, 42);
    // The rating card ends at 397, and 10 more pixels close the list; a taller view stretches it
    // to fill the scroll area.
    m_reviewList->resize(w, std::max(407, m_reviewScroll->height()));
    const int footer = h - 44;
    m_reviewFooterDivider->setGeometry(0, footer, w, 1);
    const int carryWidth = m_carryButton->intrinsicWidth();
    m_carryButton->setGeometry(w - 14 - carryWidth, footer + 9, carryWidth, int(m_carryButton->verticalHeight));
    // Without the button the meta text may run to the right margin; with it, the text stops 8
    // pixels before. At width 320 and a button of 140, the button starts at 166 and the text ends
    // at 158.
    const int right = m_carryButton->isHidden() ? w - 14 : m_carryButton->x() - 8;
    m_reviewMeta->setGeometry(14, footer + 15, std::max(right - 14, 0), 15);
}
