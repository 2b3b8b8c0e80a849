#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <map>

// Items of one calendar day, in the order they had in the list they came from.
template <typename Item> struct DayGroup
{
    QDate day;
    QString title;
    QList<Item> items;
};

namespace DayGroups {

// `items` grouped by their local calendar day, newest day first; `title` names each day.
template <typename Item>
QList<DayGroup<Item>> group(const QList<Item>& items, const std::function<QString(const QDate&)>& title)
{
    std::map<QDate, QList<Item>, std::greater<QDate>> days;
    for (const Item& item : items)
        days[item.date.toLocalTime().date()].append(item);
    QList<DayGroup<Item>> groups;
    for (auto& [day, dayItems] : days)
        groups.append(DayGroup<Item> {day, title(day), std::move(dayItems)});
    return groups;
}

} // namespace DayGroups
