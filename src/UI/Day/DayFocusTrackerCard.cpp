/*
 * Turns a day snapshot into a focus summary: a title with the interval lengths, a done count, a
 * row of dots, and a phase line with a countdown. configure() does the work in one pass. It reads
 * the totals, then places the present moment inside the repeating focus-plus-break cycle when a
 * focus block is active and a clock is available, and otherwise falls back to a resting text. The
 * dots view gets its numbers through public fields and is then repainted. The constructor's title
 * is replaced by the first configure().
 */
#include "UI/Day/DayFocusTrackerCard.h"

#include "Engine/Day/DayFormat.h"
#include "UI/Bubble/BubbleTheme.h"
#include "UI/Day/DayFocusDotsView.h"
#include "UI/Day/DayText.h"
#include "UI/Theme/ThemeFonts.h"

#include <QLabel>

DayFocusTrackerCard::DayFocusTrackerCard(QWidget* parent)
    : DayCard(BubbleTheme::rowFill(), BubbleTheme::rowBorder(), 10, parent)
    , m_titleLabel(DayText::label(
          this, DayText::capsFont(9), BubbleTheme::tertiaryText(), Qt::AlignLeft, QStringLiteral("focusTitle")))
    , m_countLabel(DayText::label(
          this, ThemeFonts::mono(10), BubbleTheme::secondaryText(), Qt::AlignRight, QStringLiteral("focusCount")))
    , m_dotsView(new DayFocusDotsView(this))
    , m_phaseLabel(DayText::label(
          this, ThemeFonts::mono(10), BubbleTheme::tertiaryText(), Qt::AlignLeft, QStringLiteral("focusPhase")))
    , m_countdownLabel(DayText::label(this, ThemeFonts::mono(13, QFont::Medium), BubbleTheme::tertiaryText(),
          Qt::AlignRight, QStringLiteral("focusCountdown")))
{
    DayText::caps(*m_titleLabel, QStringLiteral("Focus sessions · 25/5"), 9, BubbleTheme::tertiaryText());
}

void DayFocusTrackerCard::configure(const DaySnapshot& snapshot, int focusLength, int breakLength)
{
    const int planned = snapshot.focusSessionsPlanned(focusLength);
    // A focus length of zero or less counts as nothing done, so focusSessionsDone() is not asked
    // about a session without length.
    const int done = focusLength > 0 ? snapshot.focusSessionsDone(focusLength, breakLength) : 0;
    DayText::caps(*m_titleLabel, QStringLiteral("Focus sessions · %1/%2").arg(focusLength).arg(breakLength), 9,
        BubbleTheme::tertiaryText());
    m_countLabel->setText(QStringLiteral("%1 of %2 done").arg(done).arg(planned));
    const std::optional<TimeBlock> active = snapshot.activeFocusBlock();
    const std::optional<qint64> now = snapshot.nowSeconds();
    const int cycle = focusLength + breakLength;
    // -1 stands for no running dot and remains unless the branch below finds a session in
    // progress.
    int running = -1;
    // The cycle check also guards the division and the modulo below against zero.
    if (active && active->isFocus && now && cycle > 0) {
        const qint64 start = DaySnapshot::logicalMinute(active->start, snapshot.dayStartHour());
        const qint64 elapsedMinutes = (*now - start * 60) / 60;
        // With 25/5 and a block begun 40 minutes ago, the cycle is 30, so minute is 10: session 40
        // / 30 + 1 = 2, with 15 focus minutes left. At 57 minutes, minute is 27, which is the
        // break with 3 left.
        const qint64 minute = elapsedMinutes % cycle;
        qint64 remaining = 0;
        QColor color;
        if (minute < focusLength) {
            m_phaseLabel->setText(QStringLiteral("Focus %1 · ").arg(elapsedMinutes / cycle + 1) + active->title);
            color = BubbleTheme::accentBright();
            remaining = focusLength - minute;
        } else {
            m_phaseLabel->setText(QStringLiteral("Break · stand up, look away"));
            color = BubbleTheme::done();
            remaining = cycle - minute;
        }
        DayText::setColor(*m_phaseLabel, color);
        DayText::setColor(*m_countdownLabel, color);
        // The remainder is in whole minutes and is scaled to seconds, so this text moves in
        // one-minute steps.
        m_countdownLabel->setText(DayFormat::countdown(remaining * 60));
        // Finished sessions fill indexes 0 to done - 1, so the current one has index done. This
        // also holds during its break.
        running = done;
    } else {
        if (active && active->isFocus)
            // A focus block seen without a clock: nothing to count down, and it is a focus block.
            m_phaseLabel->setText(active->title);
        else if (active)
            m_phaseLabel->setText(active->title + QStringLiteral(" — not a focus block"));
        else if (snapshot.next())
            m_phaseLabel->setText(QStringLiteral("Next block at ") + DayFormat::time(snapshot.next()->start));
        else
            m_phaseLabel->setText(QStringLiteral("No session running"));
        DayText::setColor(*m_phaseLabel, BubbleTheme::tertiaryText());
        DayText::setColor(*m_countdownLabel, BubbleTheme::tertiaryText());
        m_countdownLabel->setText(QStringLiteral("—"));
    }
    // Only the dots are limited to 1 to 14; the count label above keeps the real total.
    m_dotsView->planned = std::clamp(planned, 1, 14);
    m_dotsView->done = done;
    m_dotsView->running = running;
    m_dotsView->update();
    resizeEvent(nullptr);
}

void DayFocusTrackerCard::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int inner = std::max(w - 24, 0);
    m_titleLabel->setGeometry(12, 11, inner - 90, 12);
    m_countLabel->setGeometry(w - 102, 10, 90, 13);
    m_dotsView->setGeometry(12, 32, inner, 5);
    m_countdownLabel->setGeometry(w - 72, 48, 60, 17);
    m_phaseLabel->setGeometry(12, 50, std::max(inner - 68, 0), 14);
}
