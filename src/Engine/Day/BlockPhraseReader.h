#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The reading layer under BlockPhrase: words of one line as tokens, the word tables, and readers
// of numbers, am/pm words, times of day and lengths. Every reader looks at token `i` and after
// it, and answers none at or past the end of the list.
namespace BlockPhraseReader {

struct Token
{
    // The word without surrounding punctuation, case kept.
    QString raw;
    // `raw` lower-cased; what every lookup uses.
    QString key;
    bool endsSentence = false;
    bool endsPhrase = false;

    bool operator==(const Token&) const = default;
};

struct NumberRead
{
    qint64 value = 0;
    int next = 0;
    bool spoken = false;
};

struct MeridiemRead
{
    bool isAfternoon = false;
    int next = 0;
};

struct ClockRead
{
    qint64 minute = 0;
    int next = 0;
    // The reading fixes the half of the day.
    bool unambiguous = false;
    // Only a bare hour number is weak: it may be a count rather than a time.
    bool strong = false;
};

struct DurationRead
{
    qint64 minutes = 0;
    int next = 0;
};

bool isRangeWord(const QString& key);
bool isTimePreposition(const QString& key);
bool isBreakWord(const QString& key);
bool isFillerWord(const QString& key);
bool isSeparatorWord(const QString& key);

QList<Token> tokens(const QString& line);
QStringList splitOnDashes(const QString& word);
std::optional<Token> token(const QString& word);

std::optional<NumberRead> readNumber(const QList<Token>& tokens, int i);
std::optional<MeridiemRead> readMeridiem(const QList<Token>& tokens, int i);
std::optional<ClockRead> readTime(const QList<Token>& tokens, int i);
std::optional<DurationRead> readDuration(const QList<Token>& tokens, int i);

} // namespace BlockPhraseReader
