#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The end-of-day review of one day, filed by its day.
struct DayReview
{
    QString day;
    QString highlight;
    QString plus;
    QString minus;
    QString next;
    // 1...5, 0 = not rated.
    int focus = 0;

    bool operator==(const DayReview&) const = default;

    static DayReview empty(const QString& day) { return {day, {}, {}, {}, {}, 0}; }

    // How many of the four answers are not blank, 0...4.
    int written() const;

    QJsonObject toJson() const;
    static std::optional<DayReview> fromJson(const QJsonValue& value);
};
