#pragma once

#include <QWidget>

class AppModel;
class HomeNoticeCard;

// A speech model's download as it runs (bytes, rate, time left) with a Cancel, how it ended
// when it failed (with a Try again), and that it landed. Takes no space when no download ran.
class HomeModelDownloadNotice final : public QWidget
{
    Q_OBJECT

public:
    explicit HomeModelDownloadNotice(AppModel& model, QWidget* parent = nullptr);

    HomeNoticeCard* card() const { return m_card; }

private:
    void refresh();

    AppModel& m_model;
    HomeNoticeCard* m_card = nullptr;
    // The phase the action was made for, so that progress alone keeps the button.
    int m_actionPhase = -1;
};
