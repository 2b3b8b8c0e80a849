/*
 * Builds a card with two views, practice and success, and keeps it in step with the app model.
 * Both views are created once in the constructor, and setSuccess() switches which one is visible.
 * During practice, followDictation() takes a snapshot when a dictation leaves idle and compares it
 * with a second one on the return to idle; the result is either a signal or a missed outcome kept
 * for the status line. refresh() redraws everything that depends on the model and runs after model
 * signals, edits in the practice box and view switches.
 */
#include "UI/Pages/Home/FirstDictationTutorial.h"

#include "Platform/Foundation/MainQueue.h"
#include "Platform/Session/ReduceMotion.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomePage.h"
#include "UI/Pages/Home/HomePageLayout.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A filled dot of one palette colour.
class Dot final : public RoundedPanel
{
public:
    // The radius of 3 is half of the 6 by 6 size, which rounds the panel into a full circle.
    // refresh() replaces this first fill with the colour of the current state.
    explicit Dot(QWidget* parent)
        : RoundedPanel(3, Theme::graphiteMuted.at(0.5), FixedColor::clear, parent)
    {
        setObjectName(QStringLiteral("tutorialStatusDot"));
        setFixedSize(6, 6);
    }
};

// Lays out one numbered instruction. Both text and extra may arrive with another parent and are
// moved into the row, which then owns them; extra may be null, and then the text stands alone.
QWidget* step(int number, ThemeLabel* text, QWidget* extra, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Radius 11 on a 22 by 22 panel gives a round badge for the number.
    auto* badge = new RoundedPanel(11, Theme::forest.at(0.1), FixedColor::clear, row);
    badge->setFixedSize(22, 22);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    auto* digit = new ThemeLabel(QString::number(number), ThemeFonts::mono(11, QFont::Bold), Theme::forest, badge);
    digit->setAlignment(Qt::AlignCenter);
    badgeLayout->addWidget(digit);
    layout->addWidget(badge, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    text->setParent(row);
    text->setWordWrap(true);
    texts->addWidget(text);
    if (extra) {
        extra->setParent(row);
        texts->addWidget(extra, 0, Qt::AlignLeft);
    }
    layout->addLayout(texts, 1);
    row->setAccessibleName(text->text());
    return row;
}

// Lays out one hint of the success view, an icon beside wrapping text. Just the row is returned,
// so a caller that wants to change the text later has to find the label among its children.
QWidget* tip(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* icon = new SymbolBadge(symbol, 12, Theme::forest, 20, FixedColor::clear, row);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new ThemeLabel(text, ThemeFonts::sans(12.5, QFont::Medium), Theme::graphiteSoft, row);
    label->setWordWrap(true);
    label->setSelectable(true);
    layout->addWidget(label, 1);
    row->setAccessibleName(text);
    return row;
}

} // namespace

// The order matters here: the header and both parts must exist before setSuccess() runs at the
// end, because it writes to widgets of all three. The icon, title and subtitle therefore start
// empty and get their content from that call.
FirstDictationTutorial::FirstDictationTutorial(
    const ControlPageServices& services, bool success, std::function<void()> onDone, QWidget* parent)
    : RoundedPanel(20, Theme::surface, Theme::edge, parent)
    , m_services(services)
    , m_success(success)
    , m_onDone(std::move(onDone))
{
    setObjectName(QStringLiteral("firstDictationTutorial"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 18);
    header->setSpacing(13);
    m_icon = new SymbolBadge(QString(), 17, Theme::forest, 38, Theme::forest.at(0.09), this);
    header->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title
        = new ThemeLabel(QString(), trackedFont(ThemeFonts::sans(18, QFont::DemiBold), -0.25), Theme::graphite, this);
    m_title->setObjectName(QStringLiteral("tutorialTitle"));
    m_subtitle = new ThemeLabel(QString(), ThemeFonts::sans(11.5), Theme::graphiteMuted, this);
    m_subtitle->setWordWrap(true);
    for (ThemeLabel* label : {m_title, m_subtitle}) {
        label->setSelectable(true);
        texts->addWidget(label);
    }
    header->addLayout(texts, 1);
    // The layout already puts its spacing of 13 before the button, so the spacer is 8 - 13 = -5,
    // which brings the gap down to 8.
    header->addSpacing(8 - header->spacing());
    m_skip = new MirvaneButton(
        QStringLiteral("Skip the tour"), MirvaneButtonVariant::quiet, MirvaneButtonSize::compact, this);
    m_skip->setObjectName(QStringLiteral("tutorialSkip"));
    m_skip->setToolTip(QStringLiteral("Hide this walkthrough — dictation still works everywhere"));
    m_skip->setAccessibleName(QStringLiteral("Skip the tutorial"));
    connect(m_skip, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_onDone)
            m_onDone();
    });
    header->addWidget(m_skip);
    column->addLayout(header);

    // Both parts are built whichever view comes first: setSuccess() reads the practice box even
    // when the card opens in the success view.
    m_practicePart = buildPractice();
    m_successPart = buildSuccess();
    column->addWidget(m_practicePart);
    column->addWidget(m_successPart);

    AppModel& model = m_services.model;
    // Connected before refresh() on the same signal. Qt calls slots in the order of connection, so
    // the missed outcome is already updated when refresh() writes the status line; the other way
    // round the line would lag one state behind.
    connect(&model, &AppModel::stateChanged, this, &FirstDictationTutorial::followDictation);
    // These five signals match the five model values that statusText() reads. The sixth input, the
    // missed outcome, changes in followDictation() and so needs no signal of its own.
    for (auto signal : {&AppModel::stateChanged, &AppModel::talkModeChanged, &AppModel::shortcutRecoveryChanged,
             &AppModel::hotkeyReadyChanged, &AppModel::speechModelStateChanged})
        connect(&model, signal, this, &FirstDictationTutorial::refresh);
    connect(&model, &AppModel::talkHotkeyChanged, this, &FirstDictationTutorial::rebuildChips);
    setSuccess(success);
}

// Picks one message by priority, and the first match wins. A dictation in progress comes before
// any problem, a shortcut problem before a shortcut that is still connecting, and the speech model
// comes last. With secureInput set and hotkeyReady false, for instance, the user reads about the
// other app and not about connecting.
QString FirstDictationTutorial::statusText(const Status& status)
{
    if (status.state == DictationState::recording)
        return status.talkMode == TalkMode::hold
            ? QStringLiteral("Listening — release the shortcut when you're done")
            : QStringLiteral("Listening — press the shortcut again when you're done");
    if (HomePage::isBusy(status.state))
        return QStringLiteral("Turning your speech into text…");
    if (status.recovery == ShortcutRecovery::secureInput)
        return QStringLiteral("Waiting for another app to release the keyboard…");
    if (status.recovery == ShortcutRecovery::relaunchRequired)
        return QStringLiteral("Restart Mirvane (above) to turn on your shortcut");
    if (status.recovery == ShortcutRecovery::relaunchDidNotHelp)
        return QStringLiteral("Your shortcut needs a fix in Settings — see above");
    if (!status.hotkeyReady)
        return QStringLiteral("Connecting your shortcut…");
    switch (status.speech) {
    case SpeechModelState::notStarted:
    case SpeechModelState::preparing:
        return QStringLiteral("Preparing the on-device model — a few seconds on first launch");
    case SpeechModelState::ready:
        // No missed outcome is treated like a hit, so both show the ordinary ready message.
        switch (status.missedPractice.value_or(PracticeOutcome::reachedPracticeBox)) {
        case PracticeOutcome::reachedPracticeBox:
            return QStringLiteral("Ready when you are");
        case PracticeOutcome::wentToNotes:
            return QStringLiteral("That one went to your notes — use your talk shortcut to try it here");
        case PracticeOutcome::wentElsewhere:
            return QStringLiteral("Your words went to another window — click into the practice box and try again");
        case PracticeOutcome::nothingArrived:
            return QStringLiteral("No words came through — try again and speak a little longer");
        }
        break;
    case SpeechModelState::failed:
        break;
    }
    // Reached for a failed model, and also for a value that none of the cases handle.
    return QStringLiteral("The speech model didn't load — check Settings");
}

// Judges a dictation purely by what changed between the two snapshots. The box text is compared
// first, so any change there counts as reached, whatever the counters say. With the text
// unchanged, going from 4 dictations and 2 notes to 5 and 3 gives wentToNotes, 5 and 2 gives
// wentElsewhere, and 4 dictations at the end gives nothingArrived.
FirstDictationTutorial::PracticeOutcome FirstDictationTutorial::practiceOutcome(
    const PracticeSnapshot& started, const PracticeSnapshot& ended)
{
    if (ended.practiceText != started.practiceText)
        return PracticeOutcome::reachedPracticeBox;
    // A dictation is counted only when it produced words, wherever they went.
    if (ended.dictationCount == started.dictationCount)
        return PracticeOutcome::nothingArrived;
    return ended.noteCount > started.noteCount ? PracticeOutcome::wentToNotes : PracticeOutcome::wentElsewhere;
}

// Step 2 of the practice view. In hold mode the key stays down while speaking; in the other mode
// one press starts the recording and releaseInstruction() asks for a second press to end it.
QString FirstDictationTutorial::holdOrPressInstruction(TalkMode mode)
{
    return mode == TalkMode::hold ? QStringLiteral("Hold your shortcut and speak naturally.")
                                  : QStringLiteral("Press your shortcut once and speak naturally.");
}

QString FirstDictationTutorial::releaseInstruction(TalkMode mode)
{
    return mode == TalkMode::hold ? QStringLiteral("Release — your words appear where your cursor is.")
                                  : QStringLiteral("Press it again — your words appear where your cursor is.");
}

// Creates the steps, the practice box and the status line. Texts that depend on the talk mode or
// the state are left empty here and filled by refresh().
QWidget* FirstDictationTutorial::buildPractice()
{
    auto* part = new QWidget(this);
    part->setObjectName(QStringLiteral("tutorialPractice"));
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* steps = new QVBoxLayout;
    steps->setContentsMargins(0, 0, 0, 18);
    steps->setSpacing(12);
    // The labels are kept in m_steps because refresh() rewrites the second and third by index when
    // the talk mode changes. Their parent is provisional, as step() moves each into its own row.
    for (int i = 0; i < 3; ++i)
        m_steps.append(new ThemeLabel(QString(), ThemeFonts::sans(12.5, QFont::Medium), Theme::graphiteSoft, part));
    m_steps[0]->setText(QStringLiteral("Click into the practice box below. Need a line? Try: “Talking is about three "
                                       "times faster than typing.”"));
    m_chips = new QWidget(part);
    m_chips->setObjectName(QStringLiteral("tutorialChips"));
    auto* chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(5);
    steps->addWidget(step(1, m_steps[0], nullptr, part));
    steps->addWidget(step(2, m_steps[1], m_chips, part));
    steps->addWidget(step(3, m_steps[2], nullptr, part));
    column->addLayout(steps);

    m_practiceFrame = new RoundedPanel(12, Theme::canvas.at(0.6), Theme::edge, part);
    m_practiceFrame->setObjectName(QStringLiteral("practiceFrame"));
    auto* frame = new QVBoxLayout(m_practiceFrame);
    frame->setContentsMargins(10, 10, 10, 10);
    m_practice = new QPlainTextEdit(m_practiceFrame);
    m_practice->setObjectName(QStringLiteral("practiceBox"));
    m_practice->setFrameShape(QFrame::NoFrame);
    m_practice->setFont(ThemeFonts::serif(13.5));
    // The editor and its viewport paint no background of their own, so the fill of the rounded
    // frame shows through.
    m_practice->viewport()->setAutoFillBackground(false);
    m_practice->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    m_practice->setAccessibleName(QStringLiteral("Practice box. Focus here, then use your dictation shortcut."));
    // The frame adds a margin of 10 above and below, so subtracting 20 lets the frame as a whole
    // range from 92 to 132 in height.
    m_practice->setMinimumHeight(92 - 20);
    m_practice->setMaximumHeight(132 - 20);
    // Focus changes of the editor reach the card through eventFilter(), which recolours the frame.
    m_practice->installEventFilter(this);
    frame->addWidget(m_practice);
    // A label laid over the editor, outside the layout: it is positioned by hand and resized in
    // refresh(). Mouse events pass through it, so a click on the hint still lands in the practice
    // box.
    m_placeholder = new ThemeLabel(QString(), ThemeFonts::serif(13.5), Theme::graphiteMuted.at(0.8), m_practiceFrame);
    m_placeholder->setObjectName(QStringLiteral("practicePlaceholder"));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->move(15, 18);
    // Typed or pasted text has to hide the placeholder, and emptying the box has to bring it back.
    connect(m_practice, &QPlainTextEdit::textChanged, this, &FirstDictationTutorial::refresh);
    column->addWidget(m_practiceFrame);

    auto* statusRow = new QWidget(part);
    statusRow->setObjectName(QStringLiteral("tutorialStatusLine"));
    auto* status = new QHBoxLayout(statusRow);
    status->setContentsMargins(0, 10, 0, 0);
    status->setSpacing(7);
    m_dot = new Dot(statusRow);
    m_status = new ThemeLabel(QString(), ThemeFonts::sans(11.5, QFont::Medium), Theme::graphiteMuted, statusRow);
    m_status->setObjectName(QStringLiteral("tutorialStatus"));
    status->addWidget(m_dot);
    status->addWidget(m_status, 1);
    column->addWidget(statusRow);
    // Fills the chip row for the current shortcut; it needs m_chips and its layout, so it cannot
    // run earlier.
    rebuildChips();
    return part;
}

QWidget* FirstDictationTutorial::buildSuccess()
{
    auto* part = new QWidget(this);
    part->setObjectName(QStringLiteral("tutorialSuccess"));
    auto* column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The user's own words stay as the proof that it worked.
    m_dictatedFrame = new RoundedPanel(12, Theme::canvas.at(0.6), Theme::forest.at(0.35), part);
    auto* dictatedColumn = new QVBoxLayout(m_dictatedFrame);
    dictatedColumn->setContentsMargins(15, 12, 15, 12);
    m_dictated = new ThemeLabel(QString(), ThemeFonts::serif(13.5), Theme::graphite, m_dictatedFrame);
    m_dictated->setObjectName(QStringLiteral("tutorialDictatedWords"));
    m_dictated->setWordWrap(true);
    // Dictated words are shown literally. Left to detect the format, the label could take words
    // containing tags for rich text.
    m_dictated->setTextFormat(Qt::PlainText);
    m_dictated->setSelectable(true);
    dictatedColumn->addWidget(m_dictated);
    // A Maximum height policy keeps the frame at the height of its words, so spare room in the
    // column does not stretch it.
    m_dictatedFrame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(m_dictatedFrame);
    auto* tips = new QVBoxLayout;
    tips->setSpacing(10);
    tips->addWidget(tip(QStringLiteral("macwindow.on.rectangle"),
        QStringLiteral("It works everywhere — email, Slack, docs, code. Place your cursor, use your shortcut, speak."),
        part));
    // What History does now: it is off until the user turns it on.
    const auto historyTip = [](bool enabled) {
        return enabled ? QStringLiteral("Every dictation is saved in History, so nothing you say gets lost.")
                       : QStringLiteral("History is off: dictations aren’t kept. Turn it on in History to keep them.");
    };
    QWidget* history
        = tip(QStringLiteral("clock.arrow.circlepath"), historyTip(m_services.model.historyEnabled()), part);
    history->setObjectName(QStringLiteral("historyTip"));
    auto* historyText = history->findChild<ThemeLabel*>();
    // The label is the context object, so the connection ends with it. The captured row is its
    // parent and lives at least as long.
    connect(&m_services.model, &AppModel::historyEnabledChanged, historyText, [this, history, historyText, historyTip] {
        historyText->setText(historyTip(m_services.model.historyEnabled()));
        // The row's accessible name was set from the old text, so it has to be replaced together
        // with the label.
        history->setAccessibleName(historyText->text());
    });
    tips->addWidget(history);
    tips->addWidget(tip(QStringLiteral("character.book.closed"),
        QStringLiteral("Names it misheard? Teach them once in Dictionary."), part));
    column->addLayout(tips);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_start = new MirvaneButton(
        QStringLiteral("Start dictating"), MirvaneButtonVariant::primary, MirvaneButtonSize::compact, part);
    m_start->setObjectName(QStringLiteral("tutorialStart"));
    m_start->setAccessibleName(QStringLiteral("Finish the tutorial"));
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        if (m_onDone)
            m_onDone();
    });
    buttons->addWidget(m_start);
    column->addLayout(buttons);
    return part;
}

// Rebuilds the chips from scratch for the current shortcut, once at construction and again when
// the talk shortcut changes.
void FirstDictationTutorial::rebuildChips()
{
    QLayout* row = m_chips->layout();
    // takeAt() hands over the layout item but not its widget, so both are deleted. The widget goes
    // first, because it is reached through the item.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Hotkey& hotkey = m_services.model.talkHotkey();
    const QList<Hotkey::DisplayKey> keys = hotkey.displayKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // A plus stands before every key but the first: two keys give chip, plus, chip, and a
        // single key gives just its chip.
        if (i > 0) {
            auto* plus
                = new ThemeLabel(QStringLiteral("+"), ThemeFonts::sans(11, QFont::Bold), Theme::graphiteMuted, m_chips);
            plus->setObjectName(QStringLiteral("chipPlus"));
            row->addWidget(plus);
        }
        auto* chip = new RoundedPanel(6, Theme::surfaceRaised, Theme::graphite.at(0.16), m_chips);
        chip->setObjectName(QStringLiteral("keyChip"));
        chip->setFixedHeight(24);
        auto* content = new QHBoxLayout(chip);
        content->setContentsMargins(8, 0, 8, 0);
        content->setSpacing(4);
        // The symbol is optional; a key without one shows its name alone.
        if (keys[i].symbol)
            content->addWidget(
                new ThemeLabel(*keys[i].symbol, ThemeFonts::sans(12, QFont::Bold), Theme::graphite, chip));
        auto* name = new ThemeLabel(keys[i].name, ThemeFonts::sans(11, QFont::DemiBold), Theme::graphite, chip);
        name->setObjectName(QStringLiteral("keyChipName"));
        content->addWidget(name);
        row->addWidget(chip);
    }
    m_chips->setAccessibleName(QStringLiteral("Your shortcut is ") + hotkey.accessibleDisplayString());
}

// Switches the card between its two views in place. It may be called again with the same value,
// since each call sets every affected widget outright instead of toggling it.
void FirstDictationTutorial::setSuccess(bool success)
{
    m_success = success;
    m_icon->setSymbol(success ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("waveform"));
    m_title->setText(success ? QStringLiteral("That was dictation!") : QStringLiteral("Try your first dictation"));
    m_subtitle->setText(success ? QStringLiteral("Your words were typed the moment you finished speaking.")
                                : QStringLiteral("Thirty seconds, right here — then it works the same in every app."));
    m_skip->setVisible(!success);
    m_practicePart->setVisible(!success);
    m_successPart->setVisible(success);
    // The words are copied out of the practice box at the moment of the switch. A card constructed
    // in the success view has an empty box, so the frame for the words stays hidden; the same goes
    // for a box holding nothing but whitespace.
    const QString words = m_practice->toPlainText().trimmed();
    m_dictated->setText(words);
    m_dictatedFrame->setVisible(success && !words.isEmpty());
    setBorder(success ? Theme::forest.at(0.3) : Theme::edge);
    refresh();
}

// Derives all state-dependent content from the model's current values, not from what a signal
// carried, so any signal can trigger it and extra calls do no harm.
void FirstDictationTutorial::refresh()
{
    const AppModel& model = m_services.model;
    const DictationState state = model.state();
    const bool recording = state == DictationState::recording;
    m_steps[1]->setText(holdOrPressInstruction(model.talkMode()));
    m_steps[2]->setText(releaseInstruction(model.talkMode()));
    // Status is filled by position, so the values must stay in the order in which its fields are
    // declared.
    const QString text = statusText({state, model.talkMode(), model.shortcutRecovery(), model.hotkeyReady(),
        model.speechModelState(), m_missedPractice});
    m_status->setText(text);
    m_status->parentWidget()->setAccessibleName(text);
    m_status->setColor(recording ? Theme::forest : Theme::graphiteMuted);
    // m_dot is stored as a plain QWidget, but buildPractice() always creates a Dot, which is a
    // RoundedPanel, so the cast holds. Recording takes the bright colour, a busy state amber and
    // the rest the muted one.
    static_cast<RoundedPanel*>(m_dot)->setFill(
        recording ? Theme::forestBright : (HomePage::isBusy(state) ? Theme::amber : Theme::graphiteMuted.at(0.5)));
    m_placeholder->setText(recording ? QStringLiteral("Listening…") : QStringLiteral("Your words will appear here"));
    // No layout manages the placeholder, so it must be resized by hand whenever its text changes.
    m_placeholder->adjustSize();
    m_placeholder->setVisible(m_practice->toPlainText().isEmpty());
    refreshPracticeBorder();
}

// The paste into our own field is checked before the dictation returns to idle, so its words
// are in the box by then.
void FirstDictationTutorial::followDictation()
{
    const bool idle = m_services.model.state() == DictationState::idle;
    // The first state other than idle marks the start. Later steps of the same dictation find the
    // snapshot already taken and leave it alone, so the comparison spans the whole dictation. A
    // miss from the previous attempt is forgotten here, which clears its message.
    if (!idle && !m_dictationStart) {
        m_dictationStart = practiceSnapshot();
        m_missedPractice.reset();
        return;
    }
    // Leaves while the dictation is still running, and also when idle is reported without a
    // recorded start, as there is nothing to compare.
    if (!idle || !m_dictationStart)
        return;
    const PracticeOutcome outcome = practiceOutcome(*m_dictationStart, practiceSnapshot());
    // Cleared before the signal goes out, so a receiver already finds the card ready for the next
    // dictation.
    m_dictationStart.reset();
    if (outcome == PracticeOutcome::reachedPracticeBox)
        Q_EMIT dictationReachedPracticeBox();
    else if (!m_success)
        m_missedPractice = outcome;
}

// Taken at both ends of a dictation and compared by practiceOutcome(). The text is held by value,
// so later edits in the box do not alter the starting snapshot.
FirstDictationTutorial::PracticeSnapshot FirstDictationTutorial::practiceSnapshot() const
{
    const AppModel& model = m_services.model;
    return {m_practice->toPlainText(), model.dictationCount(), model.bubbleNotes().size()};
}

// Recording outranks focus, so the frame keeps its strong border while listening even if the
// cursor is elsewhere. It stands apart from refresh() because a focus change affects nothing but
// the border.
void FirstDictationTutorial::refreshPracticeBorder()
{
    const bool recording = m_services.model.state() == DictationState::recording;
    if (recording)
        m_practiceFrame->setBorder(Theme::forest.at(0.55), 1.5);
    else if (m_practice->hasFocus())
        m_practiceFrame->setBorder(Theme::forest.at(0.35), 1);
    else
        m_practiceFrame->setBorder(Theme::edge, 1);
}

void FirstDictationTutorial::showEvent(QShowEvent* event)
{
    RoundedPanel::showEvent(event);
    // Focus is requested for the first show only; returning to the page later does not pull the
    // cursor into the box again.
    if (m_focusScheduled)
        return;
    m_focusScheduled = true;
    // The view is remembered as it was when shown: a card that opened in the success view does not
    // take the focus after the delay.
    const bool shownInSuccess = m_success;
    // The card may be deleted during the half-second delay; the QPointer then reads null and the
    // callback does nothing.
    QPointer<FirstDictationTutorial> self(this);
    m_services.mainQueue.after(focusDelaySeconds, [self, shownInSuccess] {
        if (self && !shownInSuccess)
            self->m_practice->setFocus(Qt::OtherFocusReason);
    });
}

bool FirstDictationTutorial::eventFilter(QObject* watched, QEvent* event)
{
    // Qt updates the focus widget before sending either event, so hasFocus() already gives the new
    // state. The event is just observed and goes on to the base class, leaving the editor's own
    // handling intact.
    if (watched == m_practice && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshPracticeBorder();
    return RoundedPanel::eventFilter(watched, event);
}
