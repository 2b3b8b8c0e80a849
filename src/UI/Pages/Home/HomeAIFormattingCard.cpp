/*
 * Shows the AI formatting setting as a card with a symbol, three lines of text and a switch. The
 * constructor builds the widgets once, and refresh() then copies the model's state into the switch
 * and the note below the description. A click goes to the model first; the model's
 * mergeEnabledChanged signal brings the result back through refresh(), so the model stays the
 * source of what the card shows.
 */
#include "UI/Pages/Home/HomeAIFormattingCard.h"

#include "UI/AppModel.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/Home/HomePageLayout.h"
#include "UI/Pages/PageFormats.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HomeAIFormattingCard::HomeAIFormattingCard(const ControlPageServices& services, QWidget* parent)
    : RoundedPanel(20, Theme::surface, Theme::edgeSoft, parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("homeAIFormattingCard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(19, 19, 19, 19);
    row->setSpacing(15);
    row->addWidget(new SymbolBadge(QStringLiteral("sparkles"), 16, Theme::forest, 42, Theme::forest.at(0.09), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new ThemeLabel(QStringLiteral("AI formatting"),
        trackedFont(ThemeFonts::sans(15, QFont::DemiBold), -0.2), Theme::graphite, this);
    auto* description = new ThemeLabel(
        QStringLiteral("Cleans up what you say before it's typed — “Meet Friday, no wait, Thursday” comes out as "
                       "“Meet Thursday.”"),
        ThemeFonts::sans(12), Theme::graphiteMuted, this);
    m_note = new ThemeLabel(QString(), ThemeFonts::sans(11), Theme::graphiteSoft.at(0.9), this);
    m_note->setObjectName(QStringLiteral("aiFormattingNote"));
    // The order of this list is the order on screen. The note is still empty here and gets its
    // text from refresh().
    for (ThemeLabel* label : {title, description, m_note}) {
        label->setWordWrap(true);
        label->setSelectable(true);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    m_switch = new ToggleSwitch(ToggleSwitchSize::regular, QStringLiteral("AI formatting"), this);
    m_switch->setObjectName(QStringLiteral("aiFormattingSwitch"));
    m_switch->setAccessibleDescription(QStringLiteral(
        "Cleans up your words on this computer before they're typed. Nothing is ever sent to a server."));
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    // Qt emits clicked for a press but not for setChecked(), so refresh() can set the switch
    // without writing the value back to the model.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_services.model.setMergeEnabled(on); });
    connect(&m_services.model, &AppModel::mergeEnabledChanged, this, &HomeAIFormattingCard::refresh);
    refresh();
}

void HomeAIFormattingCard::refresh()
{
    // Without a language-model runtime the switch would claim a repair that never happens.
    const std::optional<QString> unavailable = m_services.model.mergeUnavailableReason();
    m_switch->setEnabled(!unavailable);
    // With a reason present the switch shows off even if mergeEnabled() is true. The stored choice
    // is left as it is, so a later refresh without a reason shows it again.
    m_switch->setChecked(!unavailable && m_services.model.mergeEnabled());
    m_note->setText(unavailable ? PageFormats::unavailableFormattingNote(*unavailable)
                                : QStringLiteral("Uses a 100% private AI on this computer. Your words never leave it. "
                                                 "Adds about half a second."));
    update();
}
