/*
 * Builds one card with a fixed text and lets the model's repair flag show or hide the whole widget
 * around it.
 */
#include "UI/Pages/Home/HomeSpeechRepairNotice.h"

#include "UI/AppModel.h"
#include "UI/Pages/Home/HomeNoticeCard.h"

#include <QVBoxLayout>

HomeSpeechRepairNotice::HomeSpeechRepairNotice(const AppModel& model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeSpeechRepairNotice"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new HomeNoticeCard(this);
    m_card->setContent(QStringLiteral("exclamationmark.triangle"), QStringLiteral("The speech model needs repair"),
        QStringLiteral("Its file is damaged, so PocketSphinx runs instead and makes more mistakes. Run "
                       "scripts/setup again (or reinstall Mirvane) to restore it."),
        nullptr);
    layout->addWidget(m_card);
    // Holds the model by reference, so the model must outlive this widget. The same function
    // serves the signal and the first call below, which sets the visibility before any change is
    // reported.
    const auto refresh = [this, &model] { setVisible(model.speechModelNeedsRepair()); };
    connect(&model, &AppModel::speechModelNeedsRepairChanged, this, refresh);
    refresh();
}
