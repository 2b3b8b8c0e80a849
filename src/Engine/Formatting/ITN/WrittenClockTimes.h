#pragma once

#include <QString>

// The recognizer writes a spoken "ten thirty" as "1030", "10 30", "10.30" or "6.45am". Where the
// words around the number make it a time ("at", "by", "until", "from … to"; "a.m.", "p.m.",
// "tonight", "tomorrow" after it), it is written as one: "10:30", "6:45am". The same digits
// elsewhere ("room 1030", "costs 10.30", "by 2030") keep their reading.
namespace WrittenClockTimes {

QString apply(const QString& line);

} // namespace WrittenClockTimes
