/*
 * Shows one day: header, week strip, hero card, time blocks, journal and habits, with a planner
 * and a block editor as overlays. Child views send their actions to perform, where apply writes to
 * the stores and tells whether a full reload is needed; reload then configures the children from a
 * fresh snapshot. While the view can be seen, a timer ticks each second and either updates the
 * moving parts or reloads when the signature of the shown blocks has changed. layoutSubviews
 * places the children by hand and has to run whenever a child's visibility or height changes.
 */
#include "UI/Day/BubbleDayView.h"

#include "Engine/Day/BlockPhrase.h"
#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DayFormat.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Day/GoalDay.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/Regex.h"
#include "UI/Day/DayBlocksRailView.h"
#include "UI/Day/DayDivider.h"
#include "UI/Day/DayFocusTrackerCard.h"
#include "UI/Day/DayHabitsStripView.h"
#include "UI/Day/DayHeaderStrip.h"
#include "UI/Day/DayHeroCard.h"
#include "UI/Day/DayJournalView.h"
#include "UI/Day/DayWeekStrip.h"
#include "UI/Kit/DaySegmented.h"
#include "UI/Kit/DayTextField.h"
#include "UI/Kit/PanelFocusCoordinator.h"
#include "UI/Pages/StoreProblemNotice.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// Trims the given characters from both ends.
QString trimmedOf(const QString& text, const std::function<bool(QChar)>& drop)
{
    // Narrows a half-open range from both ends. If all characters are dropped the two ends meet
    // and the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && drop(text[first]))
        ++first;
    while (last > first && drop(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isSeparator(QChar c)
{
    return c == u' ' || c == u'·' || c == u'-' || c == u'|';
}

// These names go into the signature, so each state needs a distinct one for tick to notice the
// change.
QString stateName(DaySnapshot::BlockState state)
{
    switch (state) {
    case DaySnapshot::BlockState::done:
        return QStringLiteral("done");
    case DaySnapshot::BlockState::skipped:
        return QStringLiteral("skipped");
    case DaySnapshot::BlockState::running:
        return QStringLiteral("running");
    case DaySnapshot::BlockState::missed:
        return QStringLiteral("missed");
    case DaySnapshot::BlockState::upcoming:
        break;
    }
    return QStringLiteral("upcoming");
}

} // namespace

BubbleDayView::BubbleDayView(
    DayStore& store, DailyGoalsStore& goalsStore, Clock& clock, MainQueue& mainQueue, QWidget* parent)
    : QWidget(parent)
    , m_data(store)
    , m_goalsStore(goalsStore)
    , m_clock(clock)
    , m_mainQueue(mainQueue)
    , m_headerStrip(new DayHeaderStrip(this))
    , m_weekStrip(new DayWeekStrip(this))
    , m_heroCard(new DayHeroCard(this))
    , m_railView(new DayBlocksRailView(this))
    , m_dividerView(new DayDivider(true, this))
    , m_journalView(new DayJournalView(this))
    , m_habitsView(new DayHabitsStripView(this))
    , m_planOverlay(new DayPlanOverlayView(this))
    , m_blockEditor(new DayBlockEditorView(this))
    , m_problemNotice(new StoreProblemNotice(
          [this] {
              QStringList problems {m_data.fileProblem(), m_goalsStore.fileProblem()};
              // Empty entries go first, so a single problem gives one line without a stray break
              // and no problem gives an empty string.
              problems.removeAll(QString());
              return problems.join(QLatin1Char('\n'));
          },
          this))
{
    // The order matters: reload needs a selected day, and its layout uses the pane switch, which
    // configure creates.
    m_selectedDay = logicalToday();
    configure();
    reload();
}

BubbleDayView::~BubbleDayView()
{
    // The pending callback captures this, so it must not fire after the view is gone.
    m_tickTimer.cancel();
}

void BubbleDayView::configure()
{
    m_headerStrip->setObjectName(QStringLiteral("dayHeader"));
    m_weekStrip->setObjectName(QStringLiteral("dayWeek"));
    m_heroCard->setObjectName(QStringLiteral("dayHero"));
    m_railView->setObjectName(QStringLiteral("dayRail"));
    m_journalView->setObjectName(QStringLiteral("dayJournal"));
    m_habitsView->setObjectName(QStringLiteral("dayHabits"));
    m_planOverlay->setObjectName(QStringLiteral("dayPlanner"));
    m_blockEditor->setObjectName(QStringLiteral("dayBlockEditor"));
    const auto showProblem = [this] {
        m_problemNotice->refresh();
        // The notice takes up height above the hero card, so the views below it have to move when
        // it appears or goes.
        layoutSubviews();
    };
    connect(&m_data, &DayStore::fileProblemChanged, this, showProblem);
    connect(&m_goalsStore, &DailyGoalsStore::fileProblemChanged, this, showProblem);
    m_paneSwitch = new DaySegmented({QStringLiteral("Blocks"), QStringLiteral("Journal")}, true, this);
    m_paneSwitch->setObjectName(QStringLiteral("dayPaneSwitch"));
    // The switch is created after the other children and would otherwise lie above them.
    m_paneSwitch->stackUnder(m_railView);
    m_weekStrip->onSelect = [this](const QString& day) { selectDay(day); };
    m_paneSwitch->onSelect = [this](int index) { selectPane(index); };
    const auto performer = [this](const DayAction& action) { perform(action); };
    m_heroCard->onAction = performer;
    m_railView->onAction = performer;
    m_journalView->onAction = performer;
    m_habitsView->onAction = performer;
    connect(m_habitsView, &DayHabitsStripView::expandedByClick, this, [this] { layoutSubviews(); });
    m_planOverlay->hide();
    m_planOverlay->onCancel = [this] {
        m_planning = false;
        m_planOverlay->hide();
        if (focusCoordinator)
            focusCoordinator->editorDidEnd();
        layoutSubviews();
    };
    m_planOverlay->onSave = [this](const QList<DayPlanOverlayView::Row>& rows) { savePlan(rows); };
    m_planOverlay->onCopyToday = [this] { return m_data.blocks(logicalToday()); };
    m_blockEditor->hide();
    m_blockEditor->onCancel = [this] { closeBlockEditor(); };
    m_blockEditor->onSave = [this](const DayBlockEditorView::Result& result) { saveBlockEdit(result); };
    // The editor is closed before the block is removed, so it doesn't stay open on a block that is
    // gone.
    m_blockEditor->onDelete = [this](const QUuid& id) {
        closeBlockEditor();
        perform(DayAction::deleteBlock(id));
    };
    m_blockEditor->pushPreview = [this](const QUuid& id, int minutes) { return m_data.blocksPushed(id, minutes); };
    // The handler is looked up when voice is requested, so the host may set onRequestVoice after
    // construction; without one the request does nothing.
    m_journalView->onRequestVoice = [this](DayVoiceTarget target) {
        if (onRequestVoice)
            onRequestVoice(target);
    };
    m_planOverlay->onRequestVoice = [this] {
        if (onRequestVoice)
            onRequestVoice(DayVoiceTarget::plan);
    };
}

QString BubbleDayView::logicalToday() const
{
    // Worked out anew from the clock and the day's start hour on each call, so a change of day is
    // seen without a stored date to update.
    return GoalDay::logicalToday(m_clock.now(), m_goalsStore.dayStartHour());
}

DaySnapshot BubbleDayView::currentSnapshot() const
{
    return DaySnapshot(
        m_selectedDay, logicalToday(), m_data.blocks(m_selectedDay), m_clock.now(), m_goalsStore.dayStartHour());
}

int BubbleDayView::focusLength() const
{
    return DayStore::sessionLength(m_data.focusRhythm());
}

int BubbleDayView::breakLength() const
{
    return DayStore::breakLength(m_data.focusRhythm());
}

QString BubbleDayView::dayWord(const QString& day) const
{
    const QString today = logicalToday();
    if (day == today)
        return QStringLiteral("today");
    const std::optional<QString> yesterday = GoalDay::key(today, -1);
    if (yesterday && day == *yesterday)
        return QStringLiteral("yesterday");
    return GoalDay::label(day, today);
}

void BubbleDayView::reload()
{
    // The full refresh: each child is configured from the same snapshot, so they agree on one
    // moment.
    ++m_reloadCount;
    const QString today = logicalToday();
    // Until the user picks another day the view follows today, so it moves on by itself when the
    // logical day changes.
    if (!m_daySelectedByUser && m_selectedDay != today)
        m_selectedDay = today;
    const DaySnapshot snapshot = currentSnapshot();
    m_headerStrip->configure(m_selectedDay, today, int(snapshot.blocks().size()));
    m_headerStrip->setClock(DayFormat::clock(m_clock.now()));
    m_weekStrip->configure(
        weekKeys(), m_selectedDay, today, [this](const QString& day) { return int(m_data.blocks(day).size()); });
    m_heroCard->configure(snapshot);
    // The same conditions as in the copyToday action: another day is shown and today has blocks to
    // copy.
    const bool canCopy = !snapshot.isToday() && !m_data.blocks(today).isEmpty();
    m_railView->configure(snapshot, GoalDay::label(m_selectedDay, today), canCopy);
    m_journalView->configure(snapshot, m_data.journal(m_selectedDay), m_data.review(m_selectedDay),
        interstitialBlock(snapshot), focusLength(), breakLength());
    std::optional<DayHabitsStripView::CheckIn> checkIn;
    if (const std::optional<QString> pending = m_goalsStore.pendingCheckInDay())
        checkIn = DayHabitsStripView::CheckIn {*pending, dayWord(*pending)};
    m_habitsView->configure(m_goalsStore.habitRows(m_selectedDay, 14), dayWord(m_selectedDay), checkIn);
    // Remembers what is now on show; tick compares against this to decide whether a reload is due.
    m_railSignature = signature(snapshot);
    noteActiveBlock(snapshot);
    layoutSubviews();
}

void BubbleDayView::selectDay(const QString& day)
{
    if (day == m_selectedDay)
        return;
    m_selectedDay = day;
    // Choosing today again clears the flag, and the view goes back to following the current day.
    m_daySelectedByUser = day != logicalToday();
    reload();
}

QStringList BubbleDayView::weekKeys() const
{
    QStringList keys;
    const QString today = logicalToday();
    // Seven days, from two before today to four after, so today is third. The strip stays centred
    // on today's date, not on the selected day, and a day without a key is left out.
    for (int offset = -2; offset <= 4; ++offset)
        if (const std::optional<QString> key = GoalDay::key(today, offset))
            keys.append(*key);
    return keys;
}

// Condenses what the passing of time can change into one string. A block at 540 for 30 minutes
// adds the first 8 characters of its id and "54030upcoming"; once it runs, the ending becomes
// "running", the string differs and tick reloads.
QString BubbleDayView::signature(const DaySnapshot& snapshot) const
{
    QStringList parts {snapshot.day(), QString::number(snapshot.blocks().size())};
    for (const TimeBlock& block : snapshot.blocks())
        parts.append(block.id.toString(QUuid::WithoutBraces).toUpper().left(8) + QString::number(block.start)
            + QString::number(block.duration) + stateName(snapshot.state(block)));
    const std::optional<TimeBlock> interstitial = interstitialBlock(snapshot);
    parts.append(interstitial ? interstitial->id.toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("-"));
    return parts.join(u'|');
}

// Draws attention to a block that has just become active. On another day the list is empty, so
// coming back to today with a block running counts that block as new.
void BubbleDayView::noteActiveBlock(const DaySnapshot& snapshot)
{
    QList<QUuid> ids;
    if (snapshot.isToday())
        for (const TimeBlock& block : snapshot.actives())
            ids.append(block.id);
    // The first call has nothing to compare with and just records the ids, so a block already
    // running when the view is built causes no pulse.
    if (m_lastActiveBlockIDs) {
        for (const QUuid& id : ids) {
            if (m_lastActiveBlockIDs->contains(id))
                continue;
            m_heroCard->pulseBorder();
            // Set before layoutRows so that the new layout can act on it. The loop then stops, so
            // one block at most is announced per call.
            m_railView->pendingScrollTo = id;
            m_railView->layoutRows();
            break;
        }
    }
    m_lastActiveBlockIDs = QSet<QUuid>(ids.begin(), ids.end());
}

std::optional<TimeBlock> BubbleDayView::interstitialBlock(const DaySnapshot& snapshot) const
{
    // A prompt about a finished block applies just to today, while no block is running and the
    // time is known. It goes away once the block is marked as handled.
    if (!snapshot.isToday() || !snapshot.actives().isEmpty() || !snapshot.nowSeconds())
        return std::nullopt;
    const std::optional<TimeBlock> ended = snapshot.lastEndedBlock();
    if (!ended || m_data.isInterstitialHandled(ended->id))
        return std::nullopt;
    return ended;
}

void BubbleDayView::scheduleTick()
{
    m_tickTimer = m_mainQueue.after(1.0, [this] {
        // The next tick is armed before this one runs. If tick led to the timer being cancelled,
        // arming afterwards would start it again.
        scheduleTick();
        tick();
    });
}

void BubbleDayView::tick()
{
    const DaySnapshot snapshot = currentSnapshot();
    m_headerStrip->setClock(DayFormat::clock(m_clock.now()));
    // A changed signature means a block started, ended or was edited, or the prompt came or went,
    // so the lighter updates below would not be enough.
    if (signature(snapshot) != m_railSignature) {
        reload();
        return;
    }
    m_heroCard->tick(snapshot);
    m_railView->tick(snapshot);
    if (!m_journalView->focusCard()->isHidden())
        m_journalView->focusCard()->configure(snapshot, focusLength(), breakLength());
}

bool BubbleDayView::canBeSeen() const
{
    // A child of a minimized window still counts as visible in Qt, so the window state is checked
    // as well.
    return isVisible() && !(window()->windowState() & Qt::WindowMinimized);
}

void BubbleDayView::updateTimer()
{
    if (canBeSeen()) {
        // Prevents a second chain of ticks and a needless reload when several events report the
        // same visible state.
        if (isTicking())
            return;
        scheduleTick();
        // Time has passed while the timer was off, so the content is brought up to date at once
        // instead of at the next tick.
        reload();
        return;
    }
    m_tickTimer.cancel();
}

void BubbleDayView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The view may have moved to another window since it was last shown, so the filter is moved
    // along with it.
    if (m_observedWindow != window()) {
        if (m_observedWindow)
            m_observedWindow->removeEventFilter(this);
        m_observedWindow = window();
        if (m_observedWindow != this)
            m_observedWindow->installEventFilter(this);
    }
    updateTimer();
}

void BubbleDayView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

bool BubbleDayView::eventFilter(QObject* watched, QEvent* event)
{
    // A minimized window is the nearest the desktop comes to a fully covered one.
    if (watched == m_observedWindow && event->type() == QEvent::WindowStateChange)
        updateTimer();
    return QWidget::eventFilter(watched, event);
}

void BubbleDayView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press keeps a click on an empty part of the view from reaching the parent
    // widget.
    event->accept();
}

void BubbleDayView::selectPane(int index)
{
    // Index 1 is the journal; any other index shows the blocks.
    m_pane = index == 1 ? Pane::journal : Pane::blocks;
    m_paneSwitch->setSelected(index);
    layoutSubviews();
}

void BubbleDayView::resizeEvent(QResizeEvent*)
{
    layoutSubviews();
}

void BubbleDayView::layoutSubviews()
{
    const int w = width();
    const int h = height();
    m_headerStrip->setGeometry(0, 0, w, 46);
    m_weekStrip->setGeometry(0, 46, w, 66);
    // The header takes 0 to 46 and the week strip 46 to 112, so the content starts 2 pixels below.
    // A visible problem notice pushes this down by its height plus 8.
    int top = 114;
    if (!m_problemNotice->isHidden()) {
        const int noticeWidth = std::max(w - 32, 0);
        const int noticeHeight
            = std::max(m_problemNotice->heightForWidth(noticeWidth), m_problemNotice->sizeHint().height());
        m_problemNotice->setGeometry(16, top, noticeWidth, noticeHeight);
        top += noticeHeight + 8;
    }
    // The height passed is 42% of the view but at least 158: a view 510 high gives 214, one 300
    // high gives 158. It is set before preferredHeight is asked, as it may affect the answer.
    m_heroCard->setLayout(h < 460, std::max(std::floor(h * 0.42), 158.0));
    const int heroHeight = m_heroCard->preferredHeight();
    m_heroCard->setGeometry(16, top, std::max(w - 32, 0), heroHeight);
    int y = top + heroHeight + 12;
    // Below 620 there is room for one pane, so the switch appears and takes 32 of the height.
    const bool narrow = w < 620;
    m_paneSwitch->setVisible(narrow);
    if (narrow) {
        const QSize size = m_paneSwitch->sizeHint();
        m_paneSwitch->setGeometry(int(std::floor((w - size.width()) * 0.5)), y + 3, size.width(), size.height());
        y += 32;
    }
    // In a view lower than 560 the habits are collapsed unless the user opened them; a higher view
    // shows them in full. This comes before preferredHeight, which the space for the panes depends
    // on.
    m_habitsView->setCollapsed(h < 560 ? !m_habitsView->expandedByUser() : false);
    const int habitsHeight = m_habitsView->preferredHeight();
    // The panes get what is left between the hero card and the habits, and 0 rather than a
    // negative height when nothing is left.
    const int paneHeight = std::max(h - y - habitsHeight, 0);
    if (narrow) {
        m_railView->setVisible(m_pane == Pane::blocks);
        m_journalView->setVisible(m_pane == Pane::journal);
        m_dividerView->hide();
        m_railView->setGeometry(0, y, w, paneHeight);
        m_journalView->setGeometry(0, y, w, paneHeight);
    } else {
        m_railView->show();
        m_journalView->show();
        m_dividerView->show();
        // 55% of the width, up to 344. A width of 620 gives 341; a width of 700 would give 385 and
        // is held at 344, leaving 355 for the journal after the divider's 1.
        const int rail = std::min(int(std::floor(w * 0.55)), 344);
        m_railView->setGeometry(0, y, rail, paneHeight);
        m_dividerView->setGeometry(rail, y, 1, paneHeight);
        m_journalView->setGeometry(rail + 1, y, std::max(w - rail - 1, 0), paneHeight);
    }
    m_habitsView->setGeometry(0, y + paneHeight, w, habitsHeight);
    m_planOverlay->setGeometry(rect());
    m_blockEditor->setGeometry(rect());
    // Both overlays cover the whole view, so they have to be above the other children; the block
    // editor, raised last, lies over the planner.
    m_planOverlay->raise();
    m_blockEditor->raise();
}

void BubbleDayView::setVoiceListening(std::optional<DayVoiceTarget> target)
{
    m_journalView->setListening(target);
    // An empty target compares unequal to plan, so passing nullopt also ends the planner's
    // listening state.
    m_planOverlay->setVoiceListening(target == DayVoiceTarget::plan);
}

void BubbleDayView::deliverVoiceTranscript(const QString& text, DayVoiceTarget target)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    if (target == DayVoiceTarget::plan) {
        // openPlanner presents the stored blocks again, so it is skipped while the planner is
        // already open and spoken rows are added to what it holds.
        if (m_planOverlay->isHidden())
            openPlanner();
        m_planOverlay->appendSpokenRows(BlockPhrase::blocks(trimmed, m_goalsStore.dayStartHour()));
        return;
    }
    m_journalView->deliverVoiceTranscript(trimmed, target);
}

void BubbleDayView::propagateFocusCoordinator()
{
    // The children keep their own copies, so this has to be called after focusCoordinator is
    // assigned or they go on with the old one.
    m_railView->setFocusCoordinator(focusCoordinator);
    m_journalView->focusCoordinator = focusCoordinator;
    m_journalView->propagateFocus();
    m_planOverlay->focusCoordinator = focusCoordinator;
    m_blockEditor->setFocusCoordinator(focusCoordinator);
}

int BubbleDayView::clockMinute(const DaySnapshot& snapshot)
{
    const std::optional<qint64> now = snapshot.nowSeconds();
    // Wraps to a clock minute: 90000 seconds are 1500 minutes, which become 60, or 01:00. Without
    // a current time the result is 1320, or 22:00.
    return now ? int((*now / 60) % 1440) : 1320;
}

void BubbleDayView::perform(const DayAction& action)
{
    // The flag stays set over both the store writes and the reload that follows.
    m_isApplyingLocalChange = true;
    // Taken before the change, so apply decides by the state the user acted on.
    const DaySnapshot snapshot = currentSnapshot();
    if (apply(action, snapshot))
        reload();
    m_isApplyingLocalChange = false;
}

// Carries out one action and returns true when the view has to be reloaded. It returns false when
// nothing changed, or when the action takes care of its own display.
bool BubbleDayView::apply(const DayAction& action, const DaySnapshot& snapshot)
{
    using Kind = DayAction::Kind;
    switch (action.kind) {
    case Kind::toggleBlock:
        m_data.setMark(action.id, TimeBlock::Mark::done);
        return true;
    case Kind::markBlock:
        m_data.setMark(action.id, action.mark);
        return true;
    case Kind::extendBlock:
        m_data.extend(action.id, 10, action.rippling);
        return true;
    case Kind::editBlock:
        openBlockEditor(action.id);
        return false;
    case Kind::toggleBlockFocus: {
        // The block is looked up for its present focus value, which is then inverted; an id not on
        // the shown day changes nothing.
        const auto found = std::find_if(snapshot.blocks().begin(), snapshot.blocks().end(),
            [&](const TimeBlock& block) { return block.id == action.id; });
        if (found == snapshot.blocks().end())
            return false;
        m_data.setFocus(action.id, !found->isFocus);
        return true;
    }
    // Both open the planner for the whole day; the id of the action isn't used.
    case Kind::editBlockInPlanner:
    case Kind::openPlanner:
        openPlanner();
        return true;
    case Kind::deleteBlock:
        m_data.removeBlock(action.id);
        return true;
    case Kind::quickAddBlock: {
        const std::optional<QuickAdd> parsed = parseQuickAdd(action.text);
        if (!parsed)
            return false;
        m_data.addBlock(TimeBlock::make(m_selectedDay, parsed->start, parsed->duration, parsed->title));
        return true;
    }
    case Kind::logJournal: {
        if (action.text.trimmed().isEmpty())
            return false;
        // An entry is tied to the first active block, if there is one, by both id and title.
        const std::optional<TimeBlock> running
            = snapshot.actives().isEmpty() ? std::nullopt : std::optional<TimeBlock>(snapshot.actives().first());
        m_data.addJournalEntry(JournalEntry::make(m_selectedDay, clockMinute(snapshot), action.journalKind, action.text,
            action.source, m_clock.now(), running ? std::optional<QUuid>(running->id) : std::nullopt,
            running ? running->title : QString()));
        return true;
    }
    case Kind::editJournal:
        m_data.updateJournalEntry(action.id, action.text);
        return true;
    case Kind::setJournalKind:
        m_data.setJournalKind(action.id, action.journalKind);
        return true;
    case Kind::deleteJournal:
        m_data.removeJournalEntry(action.id);
        return true;
    case Kind::logInterstitial: {
        // Checked again at this point: if another block has started since the prompt was shown,
        // nothing is logged.
        const std::optional<TimeBlock> ended = interstitialBlock(snapshot);
        if (!ended)
            return false;
        // Blank text writes no note, but the block still counts as handled below, so the prompt
        // doesn't return.
        if (!action.text.trimmed().isEmpty())
            m_data.addJournalEntry(JournalEntry::make(m_selectedDay, clockMinute(snapshot), JournalEntry::Kind::note,
                action.text, action.source, m_clock.now(), ended->id, ended->title));
        m_data.markInterstitialHandled(ended->id);
        return true;
    }
    case Kind::updateReview:
        m_data.setReview(action.review);
        // Updates just the footer. A reload would configure the whole journal again while the
        // review is being edited.
        m_journalView->refreshReviewFooter(action.review);
        return false;
    case Kind::carryIntoTomorrow:
        carryIntoTomorrow(action.text);
        return true;
    case Kind::logHabit:
        m_goalsStore.logHabit(action.id, m_selectedDay, action.delta);
        return true;
    case Kind::openCheckInDay:
        selectDay(action.text);
        // selectDay has already reloaded if the day changed, so true would do the work twice.
        return false;
    case Kind::dismissCheckIn:
        m_goalsStore.dismissCheckIn(action.text);
        return true;
    case Kind::startNext: {
        const std::optional<qint64> now = snapshot.nowSeconds();
        if (!snapshot.next() || !now)
            return false;
        // The current time as a minute of the day, wrapped past midnight as in clockMinute.
        m_data.moveStart(snapshot.next()->id, (*now / 60) % 1440);
        return true;
    }
    case Kind::copyToday: {
        const QString today = logicalToday();
        if (m_selectedDay == today)
            return false;
        const QList<TimeBlock> source = m_data.blocks(today);
        if (source.isEmpty())
            return false;
        QList<TimeBlock> copies;
        // Ids and marks are not handed over, so the copies are blocks of their own and don't take
        // on today's progress.
        for (const TimeBlock& block : source)
            copies.append(TimeBlock::make(m_selectedDay, block.start, block.duration, block.title, block.isFocus));
        m_data.replaceBlocks(m_selectedDay, copies);
        return true;
    }
    case Kind::skipInterstitial: {
        const std::optional<TimeBlock> ended = interstitialBlock(snapshot);
        if (!ended)
            return false;
        m_data.markInterstitialHandled(ended->id);
        return true;
    }
    case Kind::openHabitSettings:
        if (onRequestSettings)
            onRequestSettings();
        return false;
    }
    return false;
}

// Reads a line such as "9:30 Review 45m". The time is taken from the start, leaving "Review 45m";
// the length pattern then finds " 45m" and removes it. If BlockPhrase reads these as 570 and 45,
// the result is start 570, duration 45 and title "Review". Without a readable time there is no
// result.
std::optional<BubbleDayView::QuickAdd> BubbleDayView::parseQuickAdd(const QString& line)
{
    // A bare number isn't enough: minutes or an a/p marker must follow. The word boundary keeps "9
    // apples" from being read as 9 a.m.
    static const Regex clock(
        QStringLiteral(R"(^(\d{1,2}[:.h]\d{2}(\s?[ap]\.?m?\.?\b)?|\d{1,2}\s?[ap]\.?m?\.?\b))"), Regex::CaseInsensitive);
    static const Regex length(
        QStringLiteral(R"([·\-|]?\s*\d{1,3}(\.\d+)?\s*(m(in(ute)?s?)?|h(rs?|ours?)?)\b)"), Regex::CaseInsensitive);
    const QString text = line.trimmed();
    const std::optional<Regex::Match> time = clock.firstMatch(text);
    if (!time)
        return std::nullopt;
    const std::optional<qint64> start = BlockPhrase::time(time->captured());
    if (!start)
        return std::nullopt;
    QString rest = trimmedOf(text.mid(time->end()), isBlank);
    // Stands when no length is found or it can't be read; in the latter case the text stays in the
    // title.
    int duration = 30;
    if (const std::optional<Regex::Match> said = length.firstMatch(rest)) {
        if (const std::optional<qint64> read = BlockPhrase::duration(trimmedOf(said->captured(), isSeparator))) {
            duration = int(*read);
            // The match positions are still valid because rest hasn't changed since the search.
            rest.remove(said->start(), said->length());
        }
    }
    // Removing the length can leave a separator at either end, so "Review - " becomes "Review".
    QString title = trimmedOf(trimmedOf(rest, isSeparator), isBlank);
    if (title.isEmpty())
        title = QStringLiteral("New block");
    return QuickAdd {int(*start), duration, title};
}

void BubbleDayView::carryIntoTomorrow(const QString& line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return;
    // The day after the selected one, which need not be the day after today.
    const std::optional<QString> tomorrow = GoalDay::key(m_selectedDay, 1);
    if (!tomorrow)
        return;
    QList<TimeBlock> blocks = m_data.blocks(*tomorrow);
    const int dayStart = m_goalsStore.dayStartHour();
    // Ordered by logical minute, so that last() below is the end of the logical day even where a
    // block lies past midnight.
    std::stable_sort(blocks.begin(), blocks.end(), [dayStart](const TimeBlock& a, const TimeBlock& b) {
        return DaySnapshot::logicalMinute(a.start, dayStart) < DaySnapshot::logicalMinute(b.start, dayStart);
    });
    // An empty day starts at 540, or 09:00. Otherwise 15 minutes follow the last block: one at 600
    // for 45 gives 660. The cap of 1380 keeps the start no later than 23:00.
    const int start = blocks.isEmpty() ? 540 : std::min(blocks.last().start + blocks.last().duration + 15, 1380);
    // The block's title is cut to 60 characters; the journal entry below keeps the whole text.
    m_data.addBlock(TimeBlock::make(*tomorrow, start, 30, text.left(60)));
    const DaySnapshot snapshot = currentSnapshot();
    m_data.addJournalEntry(JournalEntry::make(m_selectedDay, clockMinute(snapshot), JournalEntry::Kind::idea,
        QStringLiteral("Carried into tomorrow: ") + text, JournalEntry::Source::typed, m_clock.now()));
}

// Turns the planner's rows into the day's full list of blocks. Rows without a readable time or a
// title are skipped, and since the list replaces the stored one, a block whose row was skipped is
// not kept.
void BubbleDayView::savePlan(const QList<DayPlanOverlayView::Row>& rows)
{
    m_isApplyingLocalChange = true;
    QList<TimeBlock> blocks;
    QSet<QUuid> used;
    for (const DayPlanOverlayView::Row& row : rows) {
        const std::optional<qint64> start = BlockPhrase::time(row.timeText);
        // Trimmed first: a title of spaces would become a block no edit could ever name.
        if (!start || row.title.trimmed().isEmpty())
            continue;
        QUuid id = QUuid::createUuid();
        // A row keeps its block's id so that the block stays the same one. If two rows carry the
        // same id, the first keeps it and the second gets the new one, so ids stay unique.
        if (row.blockID && !used.contains(*row.blockID)) {
            id = *row.blockID;
            used.insert(id);
        }
        const std::optional<qint64> duration = BlockPhrase::duration(row.durationText);
        // A choice made in the row wins; otherwise the title decides.
        const bool isFocus = row.focusOverride.value_or(TimeBlock::looksLikeFocus(row.title));
        // A duration that was read is clamped, and one that couldn't be read becomes 30.
        blocks.append(TimeBlock::make(m_selectedDay, *start, duration ? TimeBlock::clampDuration(*duration) : 30,
            row.title, isFocus, row.mark, id));
    }
    m_data.replaceBlocks(m_selectedDay, blocks);
    m_planning = false;
    m_planOverlay->hide();
    if (focusCoordinator)
        focusCoordinator->editorDidEnd();
    reload();
    m_isApplyingLocalChange = false;
}

void BubbleDayView::closeBlockEditor()
{
    // Editing is ended while the editor is still shown, before it is hidden.
    m_blockEditor->endEditing();
    m_blockEditor->hide();
    layoutSubviews();
}

void BubbleDayView::saveBlockEdit(const DayBlockEditorView::Result& result)
{
    m_isApplyingLocalChange = true;
    m_data.updateBlock(result.id, result.start, result.duration, result.title, result.isFocus, true);
    closeBlockEditor();
    reload();
    // Set after the reload, because noteActiveBlock may have asked to scroll to another block;
    // this way the edited one wins.
    m_railView->pendingScrollTo = result.id;
    m_railView->layoutRows();
    m_isApplyingLocalChange = false;
}

void BubbleDayView::openPlanner()
{
    m_planning = true;
    const DaySnapshot snapshot = currentSnapshot();
    // The chips are rebuilt from this list, so it has to be assigned first.
    m_planOverlay->routines = m_data.routines();
    m_planOverlay->rebuildRoutineChips();
    const std::optional<qint64> now = snapshot.nowSeconds();
    // The current minute is passed without the wrap used in clockMinute, so 90000 seconds arrive
    // as 1500 and not as 60.
    m_planOverlay->present(m_selectedDay, dayWord(m_selectedDay), snapshot.blocks(), m_selectedDay != logicalToday(),
        m_goalsStore.dayStartHour(), now ? std::optional<int>(int(*now / 60)) : std::nullopt);
    m_planOverlay->show();
    layoutSubviews();
}

void BubbleDayView::openBlockEditor(const QUuid& id)
{
    const QList<TimeBlock> blocks = m_data.blocks(m_selectedDay);
    const auto found
        = std::find_if(blocks.begin(), blocks.end(), [&](const TimeBlock& block) { return block.id == id; });
    // The block may have been removed since the action was sent; then no editor opens.
    if (found == blocks.end())
        return;
    m_blockEditor->present(*found, GoalDay::label(m_selectedDay, logicalToday()));
    m_blockEditor->show();
    layoutSubviews();
    // The name field takes the focus after the editor is shown, and just when the window itself is
    // visible.
    if (window()->isVisible()) {
        m_blockEditor->nameField()->setFocus();
        m_blockEditor->nameField()->selectAll();
    }
}
