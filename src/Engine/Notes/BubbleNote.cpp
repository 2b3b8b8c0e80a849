/*
 * Turns a note into a JSON object and back, and keeps its board column in step with its done flag.
 * Reading passes every key through one reader that remembers type errors, so a single check at the
 * end decides whether the note is accepted.
 */
#include "Engine/Notes/BubbleNote.h"

#include "Engine/Day/DayJsonReader.h"
#include "Platform/Foundation/JsonCoding.h"

#include <algorithm>

namespace {

const QString noteIdKey = QStringLiteral("id");
const QString noteTextKey = QStringLiteral("text");
const QString noteDateKey = QStringLiteral("date");
const QString appBundleIDKey = QStringLiteral("appBundleID");
const QString appNameKey = QStringLiteral("appName");
const QString imageFileNameKey = QStringLiteral("imageFileName");
const QString doneKey = QStringLiteral("done");
const QString pinnedKey = QStringLiteral("pinned");
const QString columnIndexKey = QStringLiteral("columnIndex");

} // namespace

void BubbleNote::fileUnderDoneColumn(qint64 kanbanColumns)
{
    // With 3 columns `last` is 2: a done note moves to 2, an open one at 2 or beyond to 1, and an
    // open one at 0 or 1 stays. With one column both kinds end in 0, as the second max keeps the
    // result from going negative.
    const qint64 last = std::max<qint64>(kanbanColumns, 1) - 1;
    if (done)
        columnIndex = last;
    else if (columnIndex >= last)
        columnIndex = std::max<qint64>(kanbanColumns, 2) - 2;
}

QJsonObject BubbleNote::toJson() const
{
    QJsonObject object {
        {noteIdKey, JsonCoding::encodeUuid(id)}, {noteTextKey, text}, {noteDateKey, JsonCoding::encodeDate(date)}};
    // Absent values are left out rather than written as empty strings, so they read back as
    // absent.
    if (appBundleID)
        object.insert(appBundleIDKey, *appBundleID);
    if (appName)
        object.insert(appNameKey, *appName);
    if (imageFileName)
        object.insert(imageFileNameKey, *imageFileName);
    object.insert(doneKey, done);
    object.insert(pinnedKey, pinned);
    object.insert(columnIndexKey, columnIndex);
    return object;
}

std::optional<BubbleNote> BubbleNote::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    DayJsonReader reader(value.toObject());
    BubbleNote note;
    const auto id = reader.uuid(noteIdKey);
    const auto text = reader.string(noteTextKey);
    const auto date = reader.date(noteDateKey);
    note.appBundleID = reader.string(appBundleIDKey);
    note.appName = reader.string(appNameKey);
    note.imageFileName = reader.string(imageFileNameKey);
    note.done = reader.boolean(doneKey).value_or(false);
    note.pinned = reader.boolean(pinnedKey).value_or(false);
    note.columnIndex = reader.integer(columnIndexKey).value_or(0);
    // Checked after the last read, so that a wrong type in an optional key also refuses the note.
    if (reader.failed() || !id || !text || !date)
        return std::nullopt;
    note.id = *id;
    note.text = *text;
    note.date = *date;
    return note;
}
