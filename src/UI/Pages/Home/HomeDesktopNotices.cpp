/*
 * Lists the model's desktop notices as a column of cards, rebuilt from scratch whenever the model
 * reports a change, and hides itself when the list is empty.
 */
#include "UI/Pages/Home/HomeDesktopNotices.h"

#include "UI/AppModel.h"
#include "UI/Pages/Home/HomeNoticeCard.h"

#include <QLayoutItem>
#include <QVBoxLayout>

HomeDesktopNotices::HomeDesktopNotices(const AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("homeDesktopNotices"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_model, &AppModel::desktopNoticesChanged, this, &HomeDesktopNotices::refresh);
    refresh();
}

void HomeDesktopNotices::refresh()
{
    // takeAt() hands over the layout item but not its widget, so both are deleted here. It returns
    // null once the layout is empty, which ends the loop.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PlatformNotice& notice : m_model.desktopNotices()) {
        auto* card = new HomeNoticeCard(this);
        card->setContent(QStringLiteral("exclamationmark.triangle"), notice.problem, notice.remedy, nullptr);
        layout()->addWidget(card);
    }
    setVisible(!m_model.desktopNotices().isEmpty());
}
