/*
 * Keeps one chip per given day and spreads the chips evenly across its width. Each configure call
 * adjusts the number of chips, refills them all and lays them out again.
 */
#include "UI/Day/DayWeekStrip.h"

#include "UI/Day/DayWeekChip.h"

#include <QPointer>

#include <cmath>

DayWeekStrip::DayWeekStrip(QWidget* parent)
    : QWidget(parent)
{
}

void DayWeekStrip::configure(const QStringList& days, const QString& selected, const QString& today,
    const std::function<int(const QString&)>& counts)
{
    // Surplus chips go from the end and the rest are reused.
    while (m_chips.size() > days.size())
        delete m_chips.takeLast();
    while (m_chips.size() < days.size()) {
        auto* chip = new DayWeekChip(this);
        chip->setObjectName(QStringLiteral("weekChip"));
        // The day is read at click time, so a reused chip reports the day it shows now.
        chip->onClick = [this, chip = QPointer<DayWeekChip>(chip)] {
            if (chip && chip->day() && onSelect)
                onSelect(*chip->day());
        };
        // A child added to an already visible parent stays hidden until shown.
        chip->show();
        m_chips.append(chip);
    }
    for (qsizetype index = 0; index < days.size(); ++index)
        m_chips[index]->configure(days[index], today, counts ? counts(days[index]) : 0, days[index] == selected);
    // The chip count may change while the size does not; the handler ignores its event, so null is
    // fine.
    resizeEvent(nullptr);
}

void DayWeekStrip::resizeEvent(QResizeEvent*)
{
    const qsizetype count = m_chips.size();
    if (count == 0)
        return;
    // For 7 chips in 400 pixels, 400 - 32 - 36 leaves 332, or 47 each after rounding down. A strip
    // that is too narrow gives zero, not a negative width.
    const int chipWidth = int(std::floor(std::max(width() - 32.0 - 6.0 * double(count - 1), 0.0) / double(count)));
    for (qsizetype index = 0; index < count; ++index)
        m_chips[index]->setGeometry(int(16 + index * (chipWidth + 6)), 10, chipWidth, 48);
}
