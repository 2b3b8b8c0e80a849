#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One line of a day's journal.
struct JournalEntry
{
    enum class Kind { note, win, idea, snag };
    enum class Source { typed, spoken };

    QUuid id;
    QString day;
    // Minute after midnight under which the line is filed, 0...1439.
    int minute = 0;
    Kind kind = Kind::note;
    // The block the line was written about, with a copy of its title then.
    std::optional<QUuid> blockID;
    QString blockTitle;
    // Trimmed, at most 500 characters.
    QString text;
    Source source = Source::typed;
    // Orders lines of the same minute.
    QDateTime loggedAt;

    bool operator==(const JournalEntry&) const = default;

    static constexpr int textLimit = 500;

    // A negative minute becomes 0; the text is trimmed and cut.
    static JournalEntry make(const QString& day, int minute, Kind kind, const QString& text, Source source,
        const QDateTime& loggedAt, std::optional<QUuid> blockID = std::nullopt, const QString& blockTitle = QString(),
        const QUuid& id = QUuid::createUuid());
    static QString cleanText(const QString& text);

    static QString rawValue(Kind kind);
    static QString rawValue(Source source);

    QJsonObject toJson() const;
    // A missing "loggedAt" becomes `now`. Absent for a value of the wrong type or a bad UUID.
    static std::optional<JournalEntry> fromJson(const QJsonValue& value, const QDateTime& now);
};
