#pragma once

#include "Input/ShortcutRecovery.h"
#include "UI/Control/ControlPageServices.h"

#include <QWidget>

#include <optional>

class HomeNoticeCard;

// Explains a talk shortcut that does not come alive, with a restart or a way into the
// desktop's settings where that helps. Takes no space while no recovery is pending.
class HomeRecoveryNotice final : public QWidget
{
    Q_OBJECT

public:
    HomeRecoveryNotice(const ControlPageServices& services, QWidget* parent = nullptr);

    struct Notice
    {
        QString symbol;
        QString title;
        QString message;
    };
    // None: no card.
    static std::optional<Notice> notice(std::optional<ShortcutRecovery> recovery);

    HomeNoticeCard* card() const { return m_card; }

private:
    void refresh();
    QWidget* makeAction(ShortcutRecovery recovery);

    ControlPageServices m_services;
    HomeNoticeCard* m_card = nullptr;
    std::optional<ShortcutRecovery> m_shown;
};
