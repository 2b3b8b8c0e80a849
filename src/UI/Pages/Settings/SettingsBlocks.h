#pragma once

#include "UI/Theme/ThemeColor.h"

#include <QString>

class ToggleSwitch;
class QVBoxLayout;
class QWidget;

// The pieces the settings sections are put together from.
namespace SettingsBlocks {

// A title (14.5 pt semibold) above a detail (12.5 pt), both shown as given.
QWidget* intro(const QString& title, const QString& detail);
// The 1 pt hairline between two sections, 26 pt clear above and below.
QWidget* sectionHairline();
// `widget` added to `column` `spacing` points below the row above it.
void addRow(QVBoxLayout& column, QWidget* widget, int spacing);

// A setting with a switch at its trailing side: the title, a wrapping description and a smaller
// note in a column that takes the width, 18 pt before the switch.
struct SwitchRow
{
    QWidget* row = nullptr;
    ToggleSwitch* toggle = nullptr;
    // The smaller third line, which some rows change.
    QWidget* note = nullptr;
};
SwitchRow switchRow(const QString& title, const QString& description, const QString& note, const ThemeColor& tint,
    const QString& accessibilityHint);

} // namespace SettingsBlocks
