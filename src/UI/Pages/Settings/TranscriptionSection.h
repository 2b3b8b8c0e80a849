#pragma once

#include <QWidget>

class AppModel;
class PageSwitch;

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
    PageSwitch* m_formatting = nullptr;
};
