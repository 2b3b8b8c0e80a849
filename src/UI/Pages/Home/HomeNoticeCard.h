#pragma once

#include "UI/Kit/RoundedPanel.h"

class QHBoxLayout;
class SymbolBadge;
class ThemeLabel;

// A card of the home page that tells the user one thing: a symbol on a faint circle, a title,
// a message that wraps, and an action at the trailing end.
class HomeNoticeCard final : public RoundedPanel
{
    Q_OBJECT

public:
    explicit HomeNoticeCard(QWidget* parent = nullptr);

    // `action` may be null (no action); the card owns it and drops the previous one.
    void setContent(const QString& symbol, const QString& title, const QString& message, QWidget* action);

    SymbolBadge* icon() const { return m_icon; }
    ThemeLabel* titleLabel() const { return m_title; }
    ThemeLabel* messageLabel() const { return m_message; }
    QWidget* action() const { return m_action; }

private:
    QHBoxLayout* m_row = nullptr;
    SymbolBadge* m_icon = nullptr;
    ThemeLabel* m_title = nullptr;
    ThemeLabel* m_message = nullptr;
    QWidget* m_action = nullptr;
};
