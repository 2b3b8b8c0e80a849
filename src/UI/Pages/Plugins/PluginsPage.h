#pragma once

#include <QList>
#include <QWidget>

class MirvaneButton;
class ToggleSwitch;
class PluginCard;
struct PageServices;

// The control window's page of the notes window's layouts: the plain list, always there, and
// the cards plugin with its switch and its number of notes per row.
class PluginsPage : public QWidget
{
    Q_OBJECT

public:
    explicit PluginsPage(PageServices& services, QWidget* parent = nullptr);

    bool cardsOn() const;
    // The notes per row the Cards card shows: the stored count while the plugin is on, else 2.
    int shownColumns() const;

    PluginCard* simpleListCard() const { return m_simpleList; }
    PluginCard* cardsCard() const { return m_cards; }

private:
    void refresh();

    PageServices& m_services;
    MirvaneButton* m_showWindow = nullptr;
    PluginCard* m_simpleList = nullptr;
    PluginCard* m_cards = nullptr;
    ToggleSwitch* m_cardsSwitch = nullptr;
    QList<MirvaneButton*> m_columnChoices;
};
