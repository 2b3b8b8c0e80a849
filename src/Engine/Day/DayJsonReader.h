#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// Tolerant reading of one JSON object: a missing or null key is absent; a value of the wrong
// type, a number that is not whole or a text that is not a UUID marks the object as failed.
class DayJsonReader
{
public:
    explicit DayJsonReader(QJsonObject object)
        : m_object(std::move(object))
    {
    }

    std::optional<QString> string(const QString& key);
    std::optional<qint64> integer(const QString& key);
    std::optional<bool> boolean(const QString& key);
    std::optional<QUuid> uuid(const QString& key);
    // Seconds since 2001.
    std::optional<QDateTime> date(const QString& key);
    // Present and not null.
    bool has(const QString& key) const;

    bool failed() const { return m_failed; }

private:
    QJsonValue present(const QString& key) const;

    QJsonObject m_object;
    bool m_failed = false;
};
