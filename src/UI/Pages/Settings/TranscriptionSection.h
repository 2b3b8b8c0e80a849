#pragma once

#include <QWidget>

class AppModel;
class PageLabel;
class ToggleSwitch;

// The transcription section: the card saying that speech stays on this computer, and the
// "AI formatting" switch.
class TranscriptionSection final : public QWidget
{
    Q_OBJECT

public:
    explicit TranscriptionSection(AppModel& model, QWidget* parent = nullptr);

private:
    QWidget* onDeviceRow();
    void refresh();

    AppModel& m_model;
    ToggleSwitch* m_formatting = nullptr;
    PageLabel* m_formattingNote = nullptr;
};
