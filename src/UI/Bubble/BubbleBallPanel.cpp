/*
 * Hosts the ball view in a fixed-size window and feeds it the note count and a badge for the day
 * block that ends soonest. refreshBadge() has to be called when the conditions in badgeApplies()
 * change, because it creates or deletes the timer; between those calls the timer repeats
 * applyBadge(), which reads the stores and the clock afresh.
 */
#include "UI/Bubble/BubbleBallPanel.h"

#include "Engine/Day/DailyGoalsStore.h"
#include "Engine/Day/DaySnapshot.h"
#include "Engine/Day/DayStore.h"
#include "Engine/Day/GoalDay.h"
#include "Engine/Notes/BubbleNotesStore.h"
#include "Platform/Foundation/Clock.h"
#include "UI/Bubble/BubbleBallView.h"
#include "UI/Bubble/BubbleWindowFlags.h"
#include "UI/Kit/OverlayShape.h"

#include <QTimer>

BubbleBallPanel::BubbleBallPanel(BubbleNotesStore& store, DailyGoalsStore& goalsStore, DayStore& dayStore, Clock& clock)
    : QWidget(nullptr, BubbleWindowFlags::floating(false))
    , m_store(store)
    , m_goalsStore(goalsStore)
    , m_dayStore(dayStore)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("bubbleBallPanel"));
    BubbleWindowFlags::prepare(*this);
    setFixedSize(side, side);
    OverlayShape::attach(*this, side / 2.0, OverlayShape::Focus::never);
    m_ball = new BubbleBallView(this);
    m_ball->setGeometry(0, 0, side, side);
    // setCount() just stores the number, so refresh() has to follow. The panel sets the count here
    // and nowhere else; later changes come in through ball().
    m_ball->setCount(int(store.notes().size()));
    m_ball->refresh();
}

BubbleBallPanel::~BubbleBallPanel() = default;

void BubbleBallPanel::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Q_EMIT moved();
}

bool BubbleBallPanel::badgeApplies() const
{
    return m_store.isPanelCollapsed() && NotesPlugins::isAvailable(NotesPlugin::day)
        && m_store.plugins().enabled.contains(NotesPlugin::day);
}

// The timer's existence is the running state that isBadgeTimerRunning() reports, so the pointer is
// cleared after the delete. The timeout goes to applyBadge() and not here, so the timer does not
// delete itself while it fires.
void BubbleBallPanel::refreshBadge()
{
    if (badgeApplies() && !m_badgeTimer) {
        m_badgeTimer = new QTimer(this);
        m_badgeTimer->setInterval(20000);
        connect(m_badgeTimer, &QTimer::timeout, this, &BubbleBallPanel::applyBadge);
        m_badgeTimer->start();
    } else if (!badgeApplies() && m_badgeTimer) {
        delete m_badgeTimer;
        m_badgeTimer = nullptr;
    }
    applyBadge();
}

void BubbleBallPanel::applyBadge()
{
    std::optional<BubbleBallView::Badge> badge;
    if (badgeApplies()) {
        const QDateTime now = m_clock.now();
        const int startHour = m_goalsStore.dayStartHour();
        const QString today = GoalDay::logicalToday(now, startHour);
        const DaySnapshot snapshot(today, today, m_dayStore.blocks(today), now, startHour);
        if (const auto running = snapshot.runningSoonest()) {
            // Rounds up to whole minutes: 61 seconds give 120 / 60 = 2, and the last second still
            // shows 1m instead of 0m.
            const qint64 minutes = (qint64(running->remaining) + 59) / 60;
            QString tooltip = running->block.title;
            if (snapshot.actives().size() >= 2)
                tooltip += QStringLiteral(" · %1 running").arg(snapshot.actives().size());
            badge = BubbleBallView::Badge {QString::number(minutes) + QStringLiteral("m"), tooltip};
        }
    }
    m_ball->setBadge(badge);
    m_ball->refresh();
}
