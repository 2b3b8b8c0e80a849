/*
 * Builds a card with a preview and texts above an optional settings section, and paints its
 * rounded background and border itself. The constructor creates all the child widgets once; later
 * setters only change their content or visibility. The pill and the button depend on two pieces of
 * state, whether the card is showing and whether it has a use callback, and refresh() derives both
 * from these after each change. The settings section is switched separately.
 */
#include "UI/Pages/Plugins/PluginCard.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/NotesShelfPreview.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

PluginCard::PluginCard(const QString& title, const QString& summary, QWidget* accessory, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 16, 16, 16);
    top->setSpacing(18);
    m_preview = new NotesShelfPreview(NotesShelfPreview::Kind::rows(), this);
    m_preview->setFixedSize(NotesShelfPreview::cardWidth, NotesShelfPreview::cardHeight);
    top->addWidget(m_preview, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new PageLabel(title, ThemeFonts::sans(15, QFont::DemiBold), Theme::ink, false, this));

    m_pill = new PagePanel(Theme::forest.at(0.12), FixedColor::clear, 10, this);
    m_pill->setObjectName(QStringLiteral("showingNow"));
    m_pill->setAccessibleName(tr("Currently shown in the notes window"));
    auto* pill = new QHBoxLayout(m_pill);
    pill->setContentsMargins(8, 4, 8, 4);
    pill->setSpacing(5);
    auto* check
        = new PictogramView(PictogramFamily::pages, QStringLiteral("checkmark.circle.fill"), 9.5, Theme::muted, m_pill);
    check->setColor(Theme::forest);
    pill->addWidget(check);
    pill->addWidget(new PageLabel(
        tr("What you're seeing now"), ThemeFonts::sans(10.5, QFont::DemiBold), Theme::forest, false, m_pill));
    titleRow->addWidget(m_pill);
    titleRow->addStretch(1);
    titleRow->addSpacing(8);
    // `accessory` is used without a check, so it must not be null.
    accessory->setParent(this);
    titleRow->addWidget(accessory);
    texts->addLayout(titleRow);
    texts->addWidget(new PageLabel(summary, ThemeFonts::sans(12.5), Theme::inkSoft, true, this));
    m_behaviour = new PageLabel({}, ThemeFonts::sans(11.5), Theme::muted, true, this);
    m_behaviour->setObjectName(QStringLiteral("behaviour"));
    m_behaviour->setContentsMargins(0, 2, 0, 0);
    texts->addWidget(m_behaviour);
    m_useButton = new MirvaneButton(
        tr("Show this in the notes window"), MirvaneButtonVariant::secondary, MirvaneButtonSize::compact, this);
    m_useButton->setObjectName(QStringLiteral("use"));
    connect(m_useButton, &QAbstractButton::clicked, this, [this] {
        // The callback is looked up at the click, so replacing it needs no new connection. Calling
        // an empty std::function would throw.
        if (m_use)
            m_use();
    });
    texts->addSpacing(4);
    texts->addWidget(m_useButton, 0, Qt::AlignLeft);
    texts->addStretch(1);
    top->addLayout(texts, 1);
    column->addLayout(top);

    m_settingsSection = new QWidget(this);
    m_settingsSection->setObjectName(QStringLiteral("settings"));
    auto* section = new QVBoxLayout(m_settingsSection);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(0);
    auto* rule = new QWidget(m_settingsSection);
    auto* ruleInset = new QHBoxLayout(rule);
    ruleInset->setContentsMargins(16, 0, 16, 0);
    auto* hairline = new PagePanel(Theme::hairline, FixedColor::clear, 0, rule);
    hairline->setFixedHeight(1);
    ruleInset->addWidget(hairline);
    section->addWidget(rule);
    m_settingsLayout = new QVBoxLayout;
    m_settingsLayout->setContentsMargins(16, 16, 16, 16);
    m_settingsLayout->setSpacing(14);
    section->addLayout(m_settingsLayout);
    column->addWidget(m_settingsSection);
    // An explicit hide keeps the section closed when the card is first shown, until
    // setSettingsShown() opens it.
    m_settingsSection->hide();
    // With nothing showing and no callback yet, this first call hides both the pill and the
    // button.
    refresh();
}

void PluginCard::setBehaviour(const QString& behaviour)
{
    m_behaviour->setText(behaviour);
}

QString PluginCard::behaviour() const
{
    return m_behaviour->text();
}

// Zero columns stands for the row layout; other values are passed on as the number of card
// columns.
void PluginCard::setPreviewColumns(int columns)
{
    m_preview->setKind(columns == 0 ? NotesShelfPreview::Kind::rows() : NotesShelfPreview::Kind::cards(columns));
}

void PluginCard::setShowing(bool showing)
{
    m_showing = showing;
    refresh();
}

void PluginCard::setUse(std::function<void()> use)
{
    m_use = std::move(use);
    refresh();
}

// Adds to the section without removing what is there, so a second call places its widget below the
// first. The layout gives the widget a parent within the card, and the section stays hidden until
// asked for.
void PluginCard::setSettings(QWidget* settings)
{
    m_settingsLayout->addWidget(settings);
}

void PluginCard::setSettingsShown(bool shown)
{
    m_settingsSection->setVisible(shown);
}

bool PluginCard::offersUse() const
{
    // isHidden() tells whether the button itself was hidden, so the answer holds even while the
    // card or its page is not on screen, where isVisible() would be false.
    return !m_useButton->isHidden();
}

bool PluginCard::showsSettings() const
{
    return !m_settingsSection->isHidden();
}

void PluginCard::refresh()
{
    m_pill->setVisible(m_showing);
    // The button appears only when there is something to call and the card isn't already the one
    // showing. Hidden widgets take no room in the layout.
    m_useButton->setVisible(m_use && !m_showing);
    update();
}

void PluginCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double width = m_showing ? 1.5 : 1;
    // A stroke lies half on each side of its path, so the path moves in by half the width to keep
    // the border whole. On a card 300 wide with a 1.5 border it runs from 0.75 to 299.25.
    const QRectF card = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath shape;
    shape.addRoundedRect(card, 14, 14);
    painter.fillPath(shape, Theme::color(Theme::cream.at(m_showing ? 0.75 : 0.45), this));
    painter.strokePath(shape, QPen(Theme::color(m_showing ? Theme::forest.at(0.34) : Theme::line, this), width));
}
