#pragma once

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// A planned block of one day.
struct TimeBlock
{
    enum class Mark { unmarked, done, skipped };

    QUuid id;
    // Day key; not validated.
    QString day;
    // Minute after midnight, 0...1439.
    int start = 0;
    // Minutes, 5...600.
    int duration = 30;
    // Trimmed, at most 80 characters.
    QString title;
    bool isFocus = false;
    Mark mark = Mark::unmarked;

    bool operator==(const TimeBlock&) const = default;

    static constexpr int titleLimit = 80;

    // Clamps start and duration, trims and cuts the title; without a focus flag the title decides.
    static TimeBlock make(const QString& day, qint64 start, qint64 duration, const QString& title,
        std::optional<bool> isFocus = std::nullopt, Mark mark = Mark::unmarked, const QUuid& id = QUuid::createUuid());

    // Whether a title reads like focus work ("deep work", "write", "read", ... anywhere in it).
    static bool looksLikeFocus(const QString& title);
    static QString cleanTitle(const QString& title);
    static int clampStart(qint64 minute);
    static int clampDuration(qint64 minutes);

    static QString rawValue(Mark mark);

    QJsonObject toJson() const;
    // Absent for a value of the wrong type or a bad UUID.
    static std::optional<TimeBlock> fromJson(const QJsonValue& value);
};
