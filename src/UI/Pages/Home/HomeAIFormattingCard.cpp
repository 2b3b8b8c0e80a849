#include "UI/Pages/Home/HomeAIFormattingCard.h"

#include "UI/AppModel.h"
#include "UI/Kit/SymbolBadge.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Home/HomePageLayout.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// An on/off switch tinted forest green.
class Switch final : public QAbstractButton
{
public:
    explicit Switch(QWidget* parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override { return {38, 22}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(0, 0, 38, 22).translated(0, (height() - 22) / 2.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::color(isChecked() ? Theme::forest : Theme::graphite.at(0.18), this));
        painter.drawRoundedRect(track, 11, 11);
        const double knobX = isChecked() ? track.right() - 20 : track.left() + 2;
        painter.setBrush(Theme::color(FixedColor::white, this));
        painter.drawEllipse(QRectF(knobX, track.top() + 2, 18, 18));
    }
};

} // namespace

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
    auto* note = new ThemeLabel(QStringLiteral("Uses a 100% private AI on this computer. Your words never leave it. "
                                               "Adds about half a second."),
        ThemeFonts::sans(11), Theme::graphiteSoft.at(0.9), this);
    for (ThemeLabel* label : {title, description, note}) {
        label->setWordWrap(true);
        label->setSelectable(true);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    m_switch = new Switch(this);
    m_switch->setObjectName(QStringLiteral("aiFormattingSwitch"));
    m_switch->setAccessibleName(QStringLiteral("AI formatting"));
    m_switch->setAccessibleDescription(QStringLiteral(
        "Cleans up your words on this computer before they're typed. Nothing is ever sent to a server."));
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_services.model.setMergeEnabled(on); });
    connect(&m_services.model, &AppModel::mergeEnabledChanged, this, &HomeAIFormattingCard::refresh);
    refresh();
}

void HomeAIFormattingCard::refresh()
{
    const bool on = m_services.model.mergeEnabled();
    m_switch->setChecked(on);
    update();
}
