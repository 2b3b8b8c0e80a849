#pragma once

#include "UI/Pages/Settings/SettingsPageServices.h"

#include <QPointer>
#include <QWidget>

class AccountCard;
class AppearanceSection;
class FeedbackSheet;
class QGridLayout;
class SoundFeedbackBlock;
class StatusRowButton;
class SystemAccessCard;

// The control window's last page: the preference column (appearance and sounds, transcription,
// startup, the version) and the status column (permissions, account, feedback, quit), side by
// side from the wide breakpoint on and stacked below it.
class SettingsPage final : public QWidget
{
    Q_OBJECT

public:
    static constexpr double defaultStatusRailWidth = 292;
    static constexpr double defaultWideBreakpoint = 860;
    static constexpr int preferenceColumnWidth = 720;
    static constexpr int narrowStatusColumnWidth = 380;
    static constexpr int wideColumnGap = 36;
    static constexpr int narrowRowGap = 28;

    SettingsPage(SettingsPageServices services, double statusRailWidth = defaultStatusRailWidth,
        double wideBreakpoint = defaultWideBreakpoint, QWidget* parent = nullptr);

    // The visible width of the scrolling body, before the column cap and the side insets.
    double contentWidth() const { return m_contentWidth; }
    // Applies the width rule: the wide layout from the breakpoint on.
    void setContentWidth(double width);
    bool isWide() const { return m_wide; }

    QWidget* preferenceColumn() const { return m_preferences; }
    QWidget* statusColumn() const { return m_status; }
    // The open feedback sheet; null while none is shown.
    FeedbackSheet* feedbackSheet() const;
    void showFeedback();

    static QString versionString();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPreferenceColumn();
    QWidget* buildStatusColumn();
    void arrange();
    void applyReduceMotion();

    SettingsPageServices m_services;
    double m_statusRailWidth;
    double m_wideBreakpoint;
    double m_contentWidth = 0;
    bool m_wide = false;
    QWidget* m_measured = nullptr;
    QGridLayout* m_columns = nullptr;
    QWidget* m_preferences = nullptr;
    QWidget* m_status = nullptr;
    AppearanceSection* m_appearance = nullptr;
    SoundFeedbackBlock* m_sounds = nullptr;
    QPointer<FeedbackSheet> m_feedbackSheet;
};
