#pragma once

#include <QWidget>

// A labelled setting inside a plugin card: its title and a line of detail, then the control.
class PluginSettingRow : public QWidget
{
    Q_OBJECT

public:
    PluginSettingRow(const QString& title, const QString& detail, QWidget* control, QWidget* parent = nullptr);
};
