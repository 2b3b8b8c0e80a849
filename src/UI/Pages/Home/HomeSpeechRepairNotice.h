#pragma once

#include <QWidget>

class AppModel;
class HomeNoticeCard;

// Tells the user that the speech model is there but damaged, so that the weaker engine that
// stands in is not taken for the usual one. Takes no space while the model is sound.
class HomeSpeechRepairNotice final : public QWidget
{
    Q_OBJECT

public:
    explicit HomeSpeechRepairNotice(const AppModel& model, QWidget* parent = nullptr);

    HomeNoticeCard* card() const { return m_card; }

private:
    HomeNoticeCard* m_card = nullptr;
};
