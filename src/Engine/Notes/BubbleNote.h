#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// One note of the notes shelf. For an image note `id` also names its image file.
struct BubbleNote
{
    QUuid id;
    QString text;
    QDateTime date;
    std::optional<QString> appBundleID;
    std::optional<QString> appName;
    std::optional<QString> imageFileName;
    bool done = false;
    bool pinned = false;
    qint64 columnIndex = 0;

    bool operator==(const BubbleNote&) const = default;

    // A done note goes to the board's last column; a note not done that sits in the last
    // column or beyond goes to the one before it.
    void fileUnderDoneColumn(qint64 kanbanColumns);

    QJsonObject toJson() const;
    // Absent when "id", "text" or "date" is missing or any key has the wrong type.
    static std::optional<BubbleNote> fromJson(const QJsonValue& value);
};
