/*
 * Draws the large card for what matters now in a day: running blocks, the next block, or a closed,
 * planned or unplanned day. configure() rebuilds texts, strips and buttons from the snapshot,
 * while tick() refreshes only the times and progress between those rebuilds. A single running
 * block uses the title, countdown and track; two or more switch to selectable strips, and the
 * buttons act on the selected one. The running list, compact flag and height limit decide the
 * strip count, which preferredHeight() and layoutContent() must both follow.
 */
#include "UI/Day/DayHeroCard.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayRunningStrip.h"
#include "UI/Day/DayText.h"
#include "UI/Kit/DayPulseDot.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <cmath>

DayHeroCard::DayHeroCard(QWidget* parent)
    : QWidget(parent)
    , m_pulse(new DayPulseDot(6, BubbleTheme::accent(), this))
    , m_stateLabel(
          DayText::label(this, DayText::capsFont(10), BubbleTheme::accent(), Qt::AlignLeft, QStringLiteral("state")))
    , m_rangeLabel(DayText::label(
          this, ThemeFonts::mono(11), BubbleTheme::secondaryText(), Qt::AlignRight, QStringLiteral("range")))
    , m_titleLabel(DayText::label(this, ThemeFonts::sans(21, QFont::DemiBold), BubbleTheme::primaryText(),
          Qt::AlignLeft, QStringLiteral("title")))
    , m_smallLabel(DayText::label(
          this, ThemeFonts::mono(12), BubbleTheme::secondaryText(), Qt::AlignLeft, QStringLiteral("small")))
    , m_bigLabel(DayText::label(this, ThemeFonts::mono(44, QFont::Medium), BubbleTheme::accentBright(), Qt::AlignRight,
          QStringLiteral("big")))
    , m_overflowLabel(DayText::label(
          this, ThemeFonts::mono(10.5), BubbleTheme::faintText(), Qt::AlignLeft, QStringLiteral("overflow")))
    , m_border(BubbleTheme::accent(0.28))
    , m_fill(BubbleTheme::accent(0.06))
    , m_flash(new QVariantAnimation(this))
{
    m_flash->setDuration(1100);
    m_flash->setEasingCurve(QEasingCurve::OutCubic);
    // The animation only supplies a colour; each step asks for a repaint, and paintEvent() reads
    // the current value.
    connect(m_flash, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_overflowLabel->hide();
}

QColor DayHeroCard::restingBorder() const
{
    return m_running.isEmpty() ? BubbleTheme::rowBorder() : BubbleTheme::accent(0.28);
}

void DayHeroCard::configure(const DaySnapshot& snapshot)
{
    // Both lists start empty, so the kinds without running blocks leave m_running empty. The code
    // below uses that to choose colours, pulse and buttons.
    m_restingActions.clear();
    m_running.clear();
    const DaySnapshot::Hero& hero = snapshot.hero();
    QString state;
    QColor stateColor = BubbleTheme::accent();
    QString rangeText;
    QString title;
    QString small;
    m_showsBig = false;
    using Kind = DaySnapshot::Hero::Kind;
    using Style = DayButton::Style;
    const DayAction planner = DayAction::plain(DayAction::Kind::openPlanner);
    switch (hero.kind) {
    case Kind::running:
        m_running = hero.running;
        if (m_running.size() == 1) {
            state = QStringLiteral("Now");
            rangeText = DayFormat::timeRange(m_running.first().block);
            title = m_running.first().block.title;
            // The countdown is allowed only for the next block and a single running block. The
            // small label's elapsed time is filled in by tick().
            m_showsBig = true;
        } else {
            state = QStringLiteral("Now · %1 running").arg(m_running.size());
        }
        break;
    case Kind::next:
        state = QStringLiteral("Next up");
        // This kind relies on hero.block being set; it is dereferenced without a check, as in the
        // planned case.
        rangeText = DayFormat::timeRange(*hero.block);
        title = hero.block->title;
        small = QStringLiteral("starts at ") + DayFormat::time(hero.block->start);
        m_showsBig = true;
        m_restingActions = {
            {QStringLiteral("Start next now"), Style::secondary, DayAction::plain(DayAction::Kind::startNext)},
            {QStringLiteral("Edit"), Style::secondary, DayAction::editBlock(hero.block->id)},
            {QStringLiteral("Plan the day"), Style::primary, planner},
        };
        break;
    case Kind::closed:
        state = QStringLiteral("Day closed");
        stateColor = BubbleTheme::secondaryText();
        if (snapshot.isToday()) {
            title = QStringLiteral("Nothing left today");
            small = QStringLiteral("plan tomorrow");
            m_restingActions = {{QStringLiteral("Plan the day"), Style::primary, planner}};
        } else {
            rangeText = DayFormat::span(hero.totalMinutes) + QStringLiteral(" planned");
            title = QStringLiteral("%1 of %2 done").arg(hero.done).arg(hero.count);
            small = QStringLiteral("the day is closed");
            m_restingActions = {{QStringLiteral("Plan the day"), Style::secondary, planner}};
        }
        break;
    case Kind::planned:
        state = QStringLiteral("Planned");
        rangeText = DayFormat::span(hero.totalMinutes) + QStringLiteral(" planned");
        title
            = hero.count == 1 ? QStringLiteral("1 block planned") : QStringLiteral("%1 blocks planned").arg(hero.count);
        small = QStringLiteral("first block ") + DayFormat::time(hero.block->start);
        m_restingActions = {
            {QStringLiteral("Plan the day"), Style::primary, planner},
            {QStringLiteral("Edit first block"), Style::secondary, DayAction::editBlock(hero.block->id)},
        };
        break;
    case Kind::unplanned:
        state = QStringLiteral("Unplanned");
        stateColor = BubbleTheme::secondaryText();
        title = QStringLiteral("Nothing planned yet");
        small = snapshot.isToday() ? QStringLiteral("the day is still open")
            : snapshot.isPast()    ? QStringLiteral("nothing was planned")
                                   : QStringLiteral("an empty day");
        m_restingActions = {{QStringLiteral("Plan the day"), Style::primary, planner}};
        if (!snapshot.isToday())
            m_restingActions.append(
                {QStringLiteral("Copy today"), Style::secondary, DayAction::plain(DayAction::Kind::copyToday)});
        break;
    }
    if (hero.kind == Kind::running) {
        // The user's choice survives a refresh as long as that block still runs; otherwise the
        // first running block takes over.
        const bool stays = m_selectedRunningID && std::any_of(m_running.begin(), m_running.end(), [&](const auto& r) {
            return r.block.id == *m_selectedRunningID;
        });
        if (!stays)
            m_selectedRunningID = m_running.isEmpty() ? std::nullopt : std::optional<QUuid>(m_running.first().block.id);
    }
    DayText::caps(*m_stateLabel, state, 10, stateColor);
    m_rangeLabel->setText(rangeText);
    m_titleLabel->setText(title);
    m_smallLabel->setText(small);
    const bool several = m_running.size() > 1;
    m_pulse->setVisible(!m_running.isEmpty());
    m_titleLabel->setVisible(!several);
    m_smallLabel->setVisible(!several);
    m_rangeLabel->setVisible(!rangeText.isEmpty() && !several);
    // The order matters: the track and strips depend on the new m_running, the buttons on the
    // selection settled above, and tick() comes last to fill in the times, decide whether the big
    // label shows, and lay out the result.
    updateTrackVisibility();
    m_border = restingBorder();
    m_fill = m_running.isEmpty() ? BubbleTheme::rowFill() : BubbleTheme::accent(0.06);
    syncStrips();
    refreshActions();
    tick(snapshot);
}

void DayHeroCard::updateTrackVisibility()
{
    // The track belongs to a single running block in the roomy layout. layoutContent() reserves
    // space for it and paintEvent() draws it from this same flag.
    m_showsTrack = m_running.size() == 1 && !m_compact;
}

void DayHeroCard::tick(const DaySnapshot& snapshot)
{
    const DaySnapshot::Hero& hero = snapshot.hero();
    switch (hero.kind) {
    case DaySnapshot::Hero::Kind::next:
        m_bigLabel->setText(DayFormat::countdown(hero.until));
        break;
    case DaySnapshot::Hero::Kind::running:
        // Entries are replaced so elapsed and remaining times are current, but no strips are added
        // or removed here. The loop below is bounded by both lists because their sizes can differ.
        m_running = hero.running;
        if (m_running.size() == 1) {
            const DaySnapshot::Running& only = m_running.first();
            m_smallLabel->setText(QStringLiteral("elapsed ") + DayFormat::countdown(only.elapsed));
            m_bigLabel->setText(DayFormat::countdown(only.remaining));
            // Keeps the filled part of the track between empty and full width.
            m_progress = std::clamp(only.progress, 0.0, 1.0);
        } else {
            m_bigLabel->clear();
            for (qsizetype index = 0; index < m_strips.size() && index < m_running.size(); ++index)
                m_strips[index]->tick(m_running[index]);
        }
        break;
    default:
        m_bigLabel->clear();
        break;
    }
    // Visibility is set before layoutContent(), which gives the title the full width when the big
    // label is hidden.
    m_bigLabel->setVisible(m_showsBig && !m_bigLabel->text().isEmpty());
    layoutContent();
    update();
}

void DayHeroCard::setLayout(bool compact, double maxHeight)
{
    // Repeated calls with the same values skip the strip rebuild and layout.
    if (compact == m_compact && maxHeight == m_maxHeight)
        return;
    m_compact = compact;
    m_maxHeight = maxHeight;
    updateTrackVisibility();
    // Both the compact flag and the height limit can change how many strips fit, so strips are
    // added or removed before the layout.
    syncStrips();
    layoutContent();
}

int DayHeroCard::stripHeight() const
{
    if (m_compact)
        return 26;
    return m_running.size() < 3 ? 38 : 30;
}

int DayHeroCard::visibleStripCount() const
{
    // The strip height from stripHeight() plus a gap of 5: 26, 38 or 30 gives 31, 43 or 35. The
    // two methods must change together.
    const int rowHeight = m_compact ? 31 : m_running.size() == 2 ? 43 : 35;
    // The 92 is what surrounds the strips: 38 above, then 12, 28 for buttons and 14 below. The 5
    // is added back because the last strip has no gap after it. With three running and a limit of
    // 192, 105 / 35 gives exactly 3 rows.
    const int rows = int((m_maxHeight - 92 + 5) / rowHeight);
    const int count = int(m_running.size());
    int shown = 0;
    // Compact shows at most two strips, the roomy layout at most four. The fixed 2 relies on
    // callers asking only when at least two blocks run.
    if (m_compact)
        shown = rows > 1 ? 2 : std::min(count, rows);
    else
        shown = rows >= 4 ? std::min(count, 4) : std::min(count, rows);
    // At least one strip remains, even when the height limit leaves room for none.
    return std::max(shown, 1);
}

int DayHeroCard::preferredHeight() const
{
    if (m_running.size() < 2)
        return m_compact ? 118 : 144;
    const int shown = visibleStripCount();
    // Three roomy strips, all shown, need 38 + 90 + 10 + 12 + 28 + 14 = 192. If some are left out,
    // 18 is added for the overflow line.
    return 38 + shown * stripHeight() + (shown - 1) * 5 + (shown < m_running.size() ? 18 : 0) + 12 + 28 + 14;
}

void DayHeroCard::syncStrips()
{
    // Fewer than two running blocks use the title layout, so all strips go.
    const int shown = m_running.size() < 2 ? 0 : visibleStripCount();
    while (m_strips.size() > shown)
        delete m_strips.takeLast();
    while (m_strips.size() < shown) {
        auto* strip = new DayRunningStrip(this);
        strip->setObjectName(QStringLiteral("runningStrip"));
        // The callbacks hold a guarded pointer, which turns null once the card is destroyed.
        QPointer<DayHeroCard> card(this);
        strip->onSelect = [card](const QUuid& id) {
            if (card)
                card->selectStrip(id);
        };
        strip->onEdit = [card](const QUuid& id) {
            if (card && card->onAction)
                card->onAction(DayAction::editBlock(id));
        };
        // A child created after its parent is already visible stays hidden until shown.
        strip->show();
        m_strips.append(strip);
    }
    for (qsizetype index = 0; index < m_strips.size(); ++index) {
        m_strips[index]->setShowsTrack(!m_compact && m_running.size() < 3);
        // Strips are matched to blocks by position, so a reused strip may now stand for another
        // block and is configured again.
        m_strips[index]->configure(m_running[index], m_running[index].block.id == m_selectedRunningID);
    }
    const qsizetype hidden = m_running.size() - m_strips.size();
    // With a single running block there are no strips and hidden is 1, so the size check is what
    // keeps the overflow line away.
    m_overflowLabel->setVisible(m_running.size() > 1 && hidden >= 1);
    m_overflowLabel->setText(
        hidden == 1 ? QStringLiteral("+1 more running") : QStringLiteral("+%1 more running").arg(hidden));
}

void DayHeroCard::selectStrip(const QUuid& id)
{
    if (m_selectedRunningID == id)
        return;
    m_selectedRunningID = id;
    // The strips stay in place; only their highlight and the buttons' target change.
    refreshStripSelection();
    refreshActions();
}

void DayHeroCard::refreshStripSelection()
{
    for (qsizetype index = 0; index < m_strips.size() && index < m_running.size(); ++index)
        m_strips[index]->setSelected(m_running[index].block.id == m_selectedRunningID);
}

void DayHeroCard::refreshActions()
{
    const DaySnapshot::Running* selected = nullptr;
    for (const DaySnapshot::Running& entry : m_running)
        if (entry.block.id == m_selectedRunningID)
            selected = &entry;
    // The selected block may no longer be in the list after a tick, so the first running block
    // stands in. With nothing running, the resting actions from configure() are used.
    if (!selected && !m_running.isEmpty())
        selected = &m_running.first();
    QList<Entry> entries = m_restingActions;
    if (selected) {
        const QUuid id = selected->block.id;
        entries = {
            {QStringLiteral("Mark done"), DayButton::Style::primary, DayAction::markBlock(id, TimeBlock::Mark::done)},
            {QStringLiteral("Skip"), DayButton::Style::secondary, DayAction::markBlock(id, TimeBlock::Mark::skipped)},
            {QStringLiteral("+10 min"), DayButton::Style::secondary, DayAction::extendBlock(id, true)},
            {QStringLiteral("Edit"), DayButton::Style::secondary, DayAction::editBlock(id)},
            {QStringLiteral("Plan the day"), DayButton::Style::ghost, DayAction::plain(DayAction::Kind::openPlanner)},
        };
    }
    // Buttons are rebuilt each time because their number, titles and target block can all change.
    // The old ones are children of this card and must be deleted, not just dropped from the list.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const Entry& entry : entries) {
        QPointer<DayHeroCard> card(this);
        // Copied because entries is local and the button's callback outlives this call.
        const DayAction action = entry.action;
        auto* button = new DayButton(
            entry.title, entry.style, QString(),
            [card, action] {
                if (card && card->onAction)
                    card->onAction(action);
            },
            this);
        button->horizontalPadding = 24;
        button->verticalHeight = 28;
        button->setObjectName(QStringLiteral("heroButton"));
        button->show();
        m_buttons.append(button);
    }
    layoutContent();
}

void DayHeroCard::pulseBorder()
{
    ++m_borderFlashes;
    // The flash fades from the bright accent to this resting colour, so there is no jump when
    // paintEvent() returns to m_border.
    m_border = restingBorder();
    m_flash->stop();
    m_flash->setStartValue(BubbleTheme::accentBright());
    m_flash->setEndValue(m_border);
    m_flash->start();
}

void DayHeroCard::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void DayHeroCard::layoutContent()
{
    const int w = width();
    const int inner = std::max(w - 32, 0);
    m_pulse->setGeometry(16, 17, 6, 6);
    // isVisibleTo() answers for the state inside the card, so the layout is also right while the
    // card itself is hidden. Without the pulse dot the state text moves left to the margin.
    m_stateLabel->setGeometry(m_pulse->isVisibleTo(this) ? 29 : 16, 12, DayText::textWidth(*m_stateLabel) + 8, 14);
    const int rangeWidth = DayText::textWidth(*m_rangeLabel) + 8;
    m_rangeLabel->setGeometry(w - 16 - rangeWidth, 12, rangeWidth, 14);
    int y = 0;
    if (m_running.size() < 2) {
        const bool big = m_bigLabel->isVisibleTo(this);
        const int bigWidth = big ? DayText::textWidth(*m_bigLabel) + 8 : 0;
        // At width 400, inner is 368; a big label taking 150 leaves 368 - 150 - 18 = 200 for the
        // title.
        const int titleWidth = std::max(big ? inner - bigWidth - 18 : inner, 0);
        const int top = m_compact ? 34 : 38;
        m_titleLabel->setGeometry(16, top, titleWidth, 27);
        m_smallLabel->setGeometry(16, top + 30, titleWidth, 16);
        if (big)
            m_bigLabel->setGeometry(w - 16 - bigWidth, top - 6, bigWidth, 52);
        y = top + 52;
        if (m_showsTrack)
            y += 18;
    } else {
        y = 38;
        const int h = stripHeight();
        for (qsizetype index = 0; index < m_strips.size(); ++index) {
            m_strips[index]->setGeometry(16, y, inner, h);
            // The gap goes between strips only. Two roomy strips start at 38 and 81 and end at
            // 119, which puts the buttons at 131.
            y += h + (index + 1 < m_strips.size() ? 5 : 0);
        }
        if (m_overflowLabel->isVisibleTo(this)) {
            m_overflowLabel->setGeometry(16, y + 3, inner, 14);
            y += 18;
        }
        y += 12;
    }
    int x = 16;
    for (DayButton* button : m_buttons) {
        const int width = button->intrinsicWidth();
        // Ghost buttons align to the right edge and do not advance x; the others run from the left
        // with gaps of 7.
        if (button->style() == DayButton::Style::ghost) {
            button->setGeometry(w - 16 - width, y, width, int(button->verticalHeight));
        } else {
            button->setGeometry(x, y, width, int(button->verticalHeight));
            x += width + 7;
        }
    }
}

void DayHeroCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border
        = m_flash->state() == QAbstractAnimation::Running ? m_flash->currentValue().value<QColor>() : m_border;
    painter.setPen(QPen(border, 1));
    painter.setBrush(m_fill);
    // The half-pixel inset keeps the one-pixel border within the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (!m_showsTrack)
        return;
    // Repeats the top + 52 of layoutContent(), so both must change together or the track leaves
    // the space reserved for it.
    const int top = (m_compact ? 34 : 38) + 52;
    const QRectF track(16, top, std::max(width() - 32, 0), 4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
    painter.drawRoundedRect(track, 2, 2);
    painter.setBrush(BubbleTheme::accent());
    // At width 400 the track is 368 wide, so a progress of 0.25 fills 92.
    painter.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * m_progress, 4), 2, 2);
}

void DayHeroCard::mousePressEvent(QMouseEvent* event)
{
    // Presses on the card's empty areas stop here instead of passing to the parent.
    event->accept();
}
