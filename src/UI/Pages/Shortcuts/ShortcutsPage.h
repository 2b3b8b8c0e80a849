#pragma once

#include "Input/Hotkey.h"

#include <QWidget>

class AppModel;
class PictogramView;
class ShortcutModeOption;
class QAbstractButton;
class PageLabel;
class QStackedWidget;

// The control window's page of the three global shortcuts: each one's keys, a new combination
// recorded through the model, and for talk and capture-notes whether holding or tapping runs
// a dictation.
class ShortcutsPage : public QWidget
{
    Q_OBJECT

public:
    explicit ShortcutsPage(AppModel& model, QWidget* parent = nullptr);

    static QString title(Hotkey::Slot slot);
    static QString description(Hotkey::Slot slot);
    // The warning of a recording card: reserved, in use by another slot, or none.
    QString recordingMessage() const;
    // The keys of a shortcut as shown: names with their symbols, "+" between them.
    static QStringList readout(const Hotkey& hotkey);

private:
    struct SlotCard
    {
        Hotkey::Slot slot;
        QWidget* readoutHolder = nullptr;
        Hotkey shown;
        QWidget* prompt = nullptr;
        PictogramView* promptSymbol = nullptr;
        PageLabel* promptText = nullptr;
        QAbstractButton* edit = nullptr;
        ShortcutModeOption* hold = nullptr;
        ShortcutModeOption* toggle = nullptr;
    };

    QWidget* buildCard(Hotkey::Slot slot);
    QWidget* buildSetupGuide();
    void refreshSetupGuide();
    QWidget* buildReadout(const Hotkey& hotkey, QWidget* parent);
    void refresh();
    const Hotkey& hotkeyFor(Hotkey::Slot slot) const;

    AppModel& m_model;
    QList<SlotCard> m_cards;
    // Where the desktop keeps the keys: how to bind them there.
    QWidget* m_setupGuide = nullptr;
    PageLabel* m_setupInstructions = nullptr;
    PageLabel* m_setupLines = nullptr;
};
