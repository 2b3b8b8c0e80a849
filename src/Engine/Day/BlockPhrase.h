#pragma once

#include <QList>
#include <QString>

#include <optional>

// Reads typed clock times and lengths, and turns a spoken or typed day plan into block drafts.
namespace BlockPhrase {

struct Draft
{
    // Minutes after midnight; none when the clause named no start.
    std::optional<qint64> start;
    // 5...600; 30 when the clause named no length.
    qint64 duration = 30;
    // At most 80 characters; empty only when there is a start.
    QString title;

    bool operator==(const Draft&) const = default;
};

// A typed time of day ("9:30", "930", "9pm", "12:15 am") as minutes after midnight.
std::optional<qint64> time(const QString& text);
// A typed length ("1:30", "1.5h", "1h 30m", "45 min") in minutes; not clamped.
std::optional<qint64> duration(const QString& text);

// One draft per clause, in the order said; starts said without am or pm are placed after the
// day start and after the previous start where that keeps them on the same day.
QList<Draft> blocks(const QString& text, int dayStartHour);

} // namespace BlockPhrase
