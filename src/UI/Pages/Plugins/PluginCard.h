#pragma once

#include <QWidget>

#include <functional>

class MirvaneButton;
class NotesShelfPreview;
class PageLabel;
class QVBoxLayout;

// One layout of the notes window on the plugins page: its miniature, what it looks like and
// does, whether it is the one shown now, a button to show it, and its settings.
class PluginCard : public QWidget
{
    Q_OBJECT

public:
    // `accessory` sits at the end of the title row; the card owns it.
    PluginCard(const QString& title, const QString& summary, QWidget* accessory, QWidget* parent = nullptr);

    void setBehaviour(const QString& behaviour);
    void setPreviewColumns(int columns);
    void setShowing(bool showing);
    bool isShowing() const { return m_showing; }
    // None hides the button.
    void setUse(std::function<void()> use);
    // Shown below a rule while `shown`.
    void setSettings(QWidget* settings);
    void setSettingsShown(bool shown);

    QString behaviour() const;
    bool offersUse() const;
    bool showsSettings() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    bool m_showing = false;
    std::function<void()> m_use;
    NotesShelfPreview* m_preview = nullptr;
    PageLabel* m_behaviour = nullptr;
    QWidget* m_pill = nullptr;
    MirvaneButton* m_useButton = nullptr;
    QWidget* m_settingsSection = nullptr;
    QVBoxLayout* m_settingsLayout = nullptr;
};
