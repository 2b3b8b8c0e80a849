/*
 * Builds an empty card row of icon, title and message, which setContent() fills and can refill at
 * any time. The card owns the optional action widget at the end of the row and replaces it when a
 * different one is passed.
 */
#include "UI/Pages/Home/HomeNoticeCard.h"

#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomePageLayout.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HomeNoticeCard::HomeNoticeCard(QWidget* parent)
    : RoundedPanel(20, Theme::surface, Theme::edgeSoft, parent)
{
    setObjectName(QStringLiteral("homeNoticeCard"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(19, 19, 19, 19);
    m_row->setSpacing(15);
    m_icon = new SymbolBadge(QString(), 16, Theme::graphite, 42, Theme::graphite.at(0.055), this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title
        = new ThemeLabel(QString(), trackedFont(ThemeFonts::sans(16, QFont::DemiBold), -0.2), Theme::graphite, this);
    m_title->setObjectName(QStringLiteral("noticeTitle"));
    m_title->setSelectable(true);
    m_message = new ThemeLabel(QString(), ThemeFonts::sans(11.5), Theme::graphiteMuted, this);
    m_message->setObjectName(QStringLiteral("noticeMessage"));
    m_message->setWordWrap(true);
    m_message->setSelectable(true);
    texts->addWidget(m_title);
    texts->addWidget(m_message);
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_row->addLayout(texts, 1);
    m_row->setAlignment(texts, Qt::AlignVCenter);
    // Adds 8 - 15 = -7 to the row's own spacing of 15, for a gap of 8 before the action.
    m_row->addSpacing(8 - m_row->spacing());
}

void HomeNoticeCard::setContent(const QString& symbol, const QString& title, const QString& message, QWidget* action)
{
    m_icon->setSymbol(symbol);
    m_title->setText(title);
    m_message->setText(message);
    // Passing the current action again keeps it; without this test it would be deleted and then
    // put back as a dangling pointer. Passing null removes the old action, and deleting null is
    // harmless when there was none. A deleted widget also leaves its layout, so the new action
    // again comes last in the row.
    if (m_action != action) {
        delete m_action;
        m_action = action;
        if (m_action) {
            m_action->setParent(this);
            m_row->addWidget(m_action, 0, Qt::AlignVCenter);
        }
    }
}
