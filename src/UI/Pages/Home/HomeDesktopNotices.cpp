#include "UI/Pages/Home/HomeDesktopNotices.h"

#include "UI/AppModel.h"
#include "UI/Pages/Home/HomeNoticeCard.h"

#include <QVBoxLayout>

HomeDesktopNotices::HomeDesktopNotices(const AppModel& model, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("homeDesktopNotices"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const PlatformNotice& notice : model.desktopNotices()) {
        auto* card = new HomeNoticeCard(this);
        card->setContent(QStringLiteral("exclamationmark.triangle"), notice.problem, notice.remedy, nullptr);
        layout->addWidget(card);
    }
    setVisible(!model.desktopNotices().isEmpty());
}
