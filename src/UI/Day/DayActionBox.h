#pragma once

#include "UI/Day/DayAction.h"

#include <QObject>

#include <functional>
#include <optional>

class QAction;
class QMenu;

// Carries one Day action on a context-menu item, for the rail's and the journal's menus.
class DayActionBox : public QObject
{
    Q_OBJECT

public:
    // Adds an item that carries `action`; the box is owned by the item.
    static QAction* addItem(QMenu& menu, const QString& title, const DayAction& action);
    // The action an item carries; none for an item without a box.
    static std::optional<DayAction> action(const QAction* item);
    // Sends the chosen item's action through `send`.
    static void connectMenu(QMenu& menu, std::function<void(const DayAction&)> send);

    const DayAction& action() const { return m_action; }

private:
    DayActionBox(const DayAction& action, QObject* parent);

    DayAction m_action;
};
