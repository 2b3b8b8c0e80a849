/*
 * Builds the planner's blocks and converts them to and from JSON. Decoding ends in make(), which
 * cleans the title, clamps the times and settles the focus flag, so a loaded block meets the same
 * limits as a new one. The cleaning and clamping helpers stand alone, so other code can apply the
 * same rules to single values.
 */
#include "Engine/Day/TimeBlock.h"

#include "Engine/Day/DayJsonReader.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Text.h"

#include <QStringList>

#include <algorithm>

TimeBlock TimeBlock::make(const QString& day, qint64 start, qint64 duration, const QString& title,
    std::optional<bool> isFocus, Mark mark, const QUuid& id)
{
    const QString cleaned = cleanTitle(title);
    // An explicit focus flag wins, even when false. The guess looks at the cleaned title, so a
    // word beyond the title limit has no effect.
    return {
        id, day, clampStart(start), clampDuration(duration), cleaned, isFocus.value_or(looksLikeFocus(cleaned)), mark};
}

bool TimeBlock::looksLikeFocus(const QString& title)
{
    static const QStringList words {QStringLiteral("deep work"), QStringLiteral("edit"), QStringLiteral("write"),
        QStringLiteral("design"), QStringLiteral("study"), QStringLiteral("read"), QStringLiteral("flow")};
    // The list is in lower case, so the title must be lowered before comparing. Words also match
    // inside longer ones: "Proofreading" counts through "read".
    const QString lowered = Text::lowercased(title);
    for (const QString& word : words) {
        if (lowered.contains(word))
            return true;
    }
    return false;
}

QString TimeBlock::cleanTitle(const QString& title)
{
    return Text::graphemePrefix(Text::trimmedWhitespaceAndNewlines(title), titleLimit);
}

int TimeBlock::clampStart(qint64 minute)
{
    // Clamped in 64 bits before narrowing, so a huge value can't wrap. A start past midnight stays
    // on its day instead of moving to the next: 1500 becomes 1439.
    return int(std::clamp<qint64>(minute, 0, 1439));
}

int TimeBlock::clampDuration(qint64 minutes)
{
    // Keeps a block between 5 minutes and 10 hours: 0 becomes 5 and 700 becomes 600. The start
    // plays no part, so a block at 1380 lasting 120 minutes ends at 1500, past midnight.
    return int(qMin<qint64>(qMax<qint64>(minutes, 5), 600));
}

QString TimeBlock::rawValue(Mark mark)
{
    switch (mark) {
    case Mark::done:
        return QStringLiteral("done");
    case Mark::skipped:
        return QStringLiteral("skipped");
    case Mark::unmarked:
        break;
    }
    return QStringLiteral("unmarked");
}

QJsonObject TimeBlock::toJson() const
{
    return {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("day"), day},
        {QStringLiteral("start"), start},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("title"), title},
        {QStringLiteral("isFocus"), isFocus},
        {QStringLiteral("mark"), rawValue(mark)},
    };
}

std::optional<TimeBlock> TimeBlock::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    DayJsonReader reader(value.toObject());
    const auto id = reader.uuid(QStringLiteral("id"));
    const auto day = reader.string(QStringLiteral("day"));
    const auto start = reader.integer(QStringLiteral("start"));
    const auto duration = reader.integer(QStringLiteral("duration"));
    const auto title = reader.string(QStringLiteral("title"));
    const auto isFocus = reader.boolean(QStringLiteral("isFocus"));
    const auto mark = reader.string(QStringLiteral("mark"));
    // Fails on fields the reader couldn't accept, not on missing ones, which get defaults below.
    if (reader.failed())
        return std::nullopt;
    // A missing or unknown mark counts as unmarked, so it doesn't cost the block.
    Mark decodedMark = Mark::unmarked;
    if (mark == QStringLiteral("done"))
        decodedMark = Mark::done;
    else if (mark == QStringLiteral("skipped"))
        decodedMark = Mark::skipped;
    // Out-of-range numbers are corrected by make() and not rejected: a stored duration of 2 loads
    // as 5. A missing focus flag stays absent here, so the title decides it.
    return make(day.value_or(QString()), start.value_or(0), duration.value_or(30), title.value_or(QString()), isFocus,
        decodedMark, id.value_or(QUuid::createUuid()));
}
