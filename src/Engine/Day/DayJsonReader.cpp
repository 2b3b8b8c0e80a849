/*
 * Reads typed values out of one JSON object and remembers whether any of them was malformed. Each
 * getter returns nothing both for an absent key and for a bad value, and only the bad value sets
 * the failure flag. The flag is never cleared, so a caller can read all its fields first and ask
 * failed() once at the end.
 */
#include "Engine/Day/DayJsonReader.h"

#include "Platform/Foundation/JsonCoding.h"

#include <cmath>

QJsonValue DayJsonReader::present(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

bool DayJsonReader::has(const QString& key) const
{
    return !present(key).isUndefined();
}

std::optional<QString> DayJsonReader::string(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString()) {
        m_failed = true;
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> DayJsonReader::integer(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || std::abs(number) > 9.0e15) {
        m_failed = true;
        return std::nullopt;
    }
    return qint64(number);
}

std::optional<bool> DayJsonReader::boolean(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool()) {
        m_failed = true;
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QUuid> DayJsonReader::uuid(const QString& key)
{
    const auto text = string(key);
    if (!text)
        return std::nullopt;
    // A value that is not a string has already been marked as failed by string().
    const auto id = JsonCoding::decodeUuid(*text);
    if (!id)
        m_failed = true;
    return id;
}

std::optional<QDateTime> DayJsonReader::date(const QString& key)
{
    const QJsonValue value = present(key);
    if (value.isUndefined())
        return std::nullopt;
    const auto date = JsonCoding::decodeDate(value);
    if (!date)
        m_failed = true;
    return date;
}
