#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A reusable template for a block, offered when planning a day.
struct Routine
{
    QUuid id;
    QString label;
    int start = 540;
    int duration = 30;
    QString title;
    bool isFocus = false;

    bool operator==(const Routine&) const = default;

    // Without a label: "<title> · <time>"; without a focus flag the title decides.
    static Routine make(std::optional<QString> label, qint64 start, qint64 duration, const QString& title,
        std::optional<bool> isFocus = std::nullopt, const QUuid& id = QUuid::createUuid());

    // The six routines offered before the user has made their own; built once per process.
    static const QList<Routine>& defaults();

    QJsonObject toJson() const;
    static std::optional<Routine> fromJson(const QJsonValue& value);
};
