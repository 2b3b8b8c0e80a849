#pragma once

#include "UI/Control/ControlPageServices.h"
#include "UI/Kit/RoundedPanel.h"

#include <functional>

class MirvaneButton;
class SymbolBadge;
class ThemeLabel;

// The card shown while the microphone or the Accessibility permission is missing: each
// permission with its state and one button per missing one.
class HomePermissionChecklist final : public RoundedPanel
{
    Q_OBJECT

public:
    HomePermissionChecklist(
        const ControlPageServices& services, std::function<void()> openSettings, QWidget* parent = nullptr);

    // How one row looks.
    enum class RowState { granted, requesting, needsSettings, ask };
    static RowState rowState(bool granted, bool requesting, bool needsSettings);
    // "2 permissions left · granted once".
    static QString countLine(int missing);

    struct Row
    {
        SymbolBadge* icon = nullptr;
        ThemeLabel* granted = nullptr;
        MirvaneButton* button = nullptr;
    };
    const Row& microphoneRow() const { return m_microphone; }
    const Row& accessibilityRow() const { return m_accessibility; }
    ThemeLabel* countLabel() const { return m_count; }
    MirvaneButton* detailsButton() const { return m_details; }

private:
    Row buildRow(const QString& name, const QString& title, const QString& detail);
    void refresh();
    void refreshRow(Row& row, const QString& title, const QString& symbol, RowState state);

    ControlPageServices m_services;
    std::function<void()> m_openSettings;
    ThemeLabel* m_count = nullptr;
    MirvaneButton* m_details = nullptr;
    Row m_microphone;
    Row m_accessibility;
};
