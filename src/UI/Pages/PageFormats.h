#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The texts the notes and history pages compose from dates and words, in the user's locale
// where they are dates and verbatim where they are counts.
namespace PageFormats {

// Hour and minute in the locale's way ("3:07 PM", "15:07").
QString shortTime(const QDateTime& moment);
// Non-empty pieces of the text between white space and line breaks.
int wordCount(const QString& text);
// "1 word", "0 words", "12 words".
QString wordCountLabel(int count);
// "1 note", "2 results": the count, the noun, and "s" unless the count is 1.
QString counted(int count, const QString& noun);

// "Today", "Yesterday", else the month and day, with the year when it is not `today`'s.
QString notesDayTitle(const QDate& day, const QDate& today);
// "Today", "Yesterday", else the weekday, month and day.
QString historyDayTitle(const QDate& day, const QDate& today);
// What the AI formatting switch says when the repair cannot run here, with the reason.
QString unavailableFormattingNote(const QString& reason);

} // namespace PageFormats
