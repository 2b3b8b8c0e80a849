/*
 * Declares a footer widget whose wording comes from a static function of the mode alone, so it can
 * be had without a widget.
 */
#pragma once

#include "Engine/DictationMode.h"

#include <QWidget>

class AppModel;
class PictogramView;
class ThemeLabel;

// The sidebar's last line: where dictation runs, as one accessible element.
class SidebarFooter final : public QWidget
{
    Q_OBJECT

public:
    explicit SidebarFooter(AppModel& model, QWidget* parent = nullptr);

    struct PrivacyLine
    {
        QString symbol;
        QString text;
        QString accessibleLabel;
    };
    static PrivacyLine privacyLine(DictationMode mode);

    ThemeLabel* textLabel() const { return m_text; }
    PictogramView* symbol() const { return m_symbol; }

private:
    void refresh();

    // Not owned: the model has to live for as long as refresh can run.
    AppModel& m_model;
    PictogramView* m_symbol = nullptr;
    ThemeLabel* m_text = nullptr;
};
