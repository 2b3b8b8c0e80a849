/*
 * Builds journal lines and converts them to and from JSON. Both make() and fromJson() send the
 * text through cleanText(), so typed and loaded lines obey the same limit. Decoding fills in
 * missing fields and tolerates unknown words for kind and source, but gives up the whole entry
 * once the reader has failed. An empty text is not refused here.
 */
#include "Engine/Day/JournalEntry.h"

#include "Engine/Day/DayJsonReader.h"
#include "Platform/Foundation/JsonCoding.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>

JournalEntry JournalEntry::make(const QString& day, int minute, Kind kind, const QString& text, Source source,
    const QDateTime& loggedAt, std::optional<QUuid> blockID, const QString& blockTitle, const QUuid& id)
{
    return {id, day, qMax(minute, 0), kind, blockID, blockTitle, cleanText(text), source, loggedAt};
}

QString JournalEntry::cleanText(const QString& text)
{
    // Trimming comes first so that leading white space doesn't use up the limit. The cut counts
    // graphemes, so an emoji or accented letter built from several code units is kept or dropped
    // whole.
    return Text::graphemePrefix(Text::trimmedWhitespaceAndNewlines(text), textLimit);
}

QString JournalEntry::rawValue(Kind kind)
{
    // These words are what the saved JSON holds. Changing one would make entries stored under the
    // old word load as plain notes.
    switch (kind) {
    case Kind::win:
        return QStringLiteral("win");
    case Kind::idea:
        return QStringLiteral("idea");
    case Kind::snag:
        return QStringLiteral("snag");
    case Kind::note:
        break;
    }
    return QStringLiteral("note");
}

QString JournalEntry::rawValue(Source source)
{
    return source == Source::spoken ? QStringLiteral("spoken") : QStringLiteral("typed");
}

QJsonObject JournalEntry::toJson() const
{
    QJsonObject object {
        {QStringLiteral("id"), JsonCoding::encodeUuid(id)},
        {QStringLiteral("day"), day},
        {QStringLiteral("minute"), minute},
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("blockTitle"), blockTitle},
        {QStringLiteral("text"), text},
        {QStringLiteral("source"), rawValue(source)},
        {QStringLiteral("loggedAt"), JsonCoding::encodeDate(loggedAt)},
    };
    // A line about no block has no "blockID" key at all, which fromJson() reads back as an absent
    // ID.
    if (blockID)
        object.insert(QStringLiteral("blockID"), JsonCoding::encodeUuid(*blockID));
    return object;
}

std::optional<JournalEntry> JournalEntry::fromJson(const QJsonValue& value, const QDateTime& now)
{
    if (!value.isObject())
        return std::nullopt;
    DayJsonReader reader(value.toObject());
    const auto id = reader.uuid(QStringLiteral("id"));
    const auto day = reader.string(QStringLiteral("day"));
    const auto minute = reader.integer(QStringLiteral("minute"));
    const auto kind = reader.string(QStringLiteral("kind"));
    const auto blockID = reader.uuid(QStringLiteral("blockID"));
    const auto blockTitle = reader.string(QStringLiteral("blockTitle"));
    const auto text = reader.string(QStringLiteral("text"));
    const auto source = reader.string(QStringLiteral("source"));
    const auto loggedAt = reader.date(QStringLiteral("loggedAt"));
    if (reader.failed())
        return std::nullopt;
    // Starts from note, so a missing or unknown word ends up there and the loop only needs to try
    // the other three kinds. Comparing with rawValue() keeps reading and writing on the same
    // spelling.
    Kind decodedKind = Kind::note;
    for (const Kind candidate : {Kind::win, Kind::idea, Kind::snag}) {
        if (kind == rawValue(candidate))
            decodedKind = candidate;
    }
    const Source decodedSource = source == QStringLiteral("spoken") ? Source::spoken : Source::typed;
    // A missing ID gets a fresh UUID, so decoding the same object twice gives two different
    // entries. The minute is clamped as a 64-bit number before the cast, so an oversized value
    // can't wrap: 2000 becomes 1439 and -5 becomes 0.
    return JournalEntry {id.value_or(QUuid::createUuid()), day.value_or(QString()),
        int(std::clamp<qint64>(minute.value_or(0), 0, 1439)), decodedKind, blockID, blockTitle.value_or(QString()),
        cleanText(text.value_or(QString())), decodedSource, loggedAt.value_or(now)};
}
