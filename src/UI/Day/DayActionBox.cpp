/*
 * Attaches an action to a menu item as a child object and reads it back when the menu reports that
 * item as triggered.
 */
#include "UI/Day/DayActionBox.h"

#include <QAction>
#include <QMenu>

DayActionBox::DayActionBox(const DayAction& action, QObject* parent)
    : QObject(parent)
    , m_action(action)
{
}

QAction* DayActionBox::addItem(QMenu& menu, const QString& title, const DayAction& action)
{
    QAction* item = menu.addAction(title);
    // Not a leak: the item is the parent and deletes the box with itself.
    new DayActionBox(action, item);
    return item;
}

std::optional<DayAction> DayActionBox::action(const QAction* item)
{
    if (!item)
        return std::nullopt;
    const auto* box = item->findChild<DayActionBox*>(QString(), Qt::FindDirectChildrenOnly);
    if (!box)
        return std::nullopt;
    return box->m_action;
}

void DayActionBox::connectMenu(QMenu& menu, std::function<void(const DayAction&)> send)
{
    QObject::connect(&menu, &QMenu::triggered, &menu, [send = std::move(send)](QAction* item) {
        // Items without a box, such as plain entries, are ignored here.
        if (const std::optional<DayAction> chosen = action(item); chosen && send)
            send(*chosen);
    });
}
