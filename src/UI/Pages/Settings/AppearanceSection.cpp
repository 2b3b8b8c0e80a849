/*
 * Builds the appearance settings: theme cards, recording feedback cards, the confetti switch and,
 * when supplied, a sound block. Clicks on the cards and the switch go to the app model, and the
 * model's three change signals lead back to one refresh that marks the current choices. The cards
 * are kept in maps keyed by the value they stand for, which lets the refresh compare each key with
 * the model. Only the confetti switch also writes to the user defaults from here.
 */
#include "UI/Pages/Settings/AppearanceSection.h"

#include "Platform/Foundation/UserDefaults.h"
#include "UI/AppModel.h"
#include "UI/HUD/HUDSettingsKeys.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/Settings/SettingsBlocks.h"
#include "UI/Pages/Settings/SettingsChoiceCard.h"
#include "UI/Pages/Settings/SettingsPreviewTile.h"
#include "UI/Pages/Settings/SettingsSectionLabel.h"
#include "UI/Pages/Settings/SoundFeedbackBlock.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// These lists decide which cards are built and their order from the leading edge. A value left out
// gets no card, and the refresh then marks none when the model holds it.
const QList<AppearanceSetting> themes {AppearanceSetting::system, AppearanceSetting::light, AppearanceSetting::dark};
const QList<HUDStyle> styles {HUDStyle::minimal, HUDStyle::pet};

// A title with a detail text under it, used inside both kinds of card. The line count decides
// whether the detail may take more than one line.
QWidget* titled(const QString& title, const QString& detail, int detailLines, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new PageLabel(title, ThemeFonts::sans(13, QFont::DemiBold), Theme::ink, false, block));
    auto* detailLabel = new PageLabel(detail, ThemeFonts::sans(11), Theme::muted, detailLines > 1, block);
    // Caps the height at whole lines: with 2 lines and a line spacing of 14, the label gets at
    // most 28. A single-line detail needs no cap.
    if (detailLines > 1)
        detailLabel->setMaximumHeight(QFontMetrics(detailLabel->font()).lineSpacing() * detailLines);
    column->addWidget(detailLabel);
    return block;
}

} // namespace

AppearanceSection::AppearanceSection(
    AppModel& model, UserDefaults& defaults, SoundFeedbackBlock* sounds, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_defaults(defaults)
{
    setObjectName(QStringLiteral("appearanceSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new SettingsSectionLabel(tr("Appearance"), QStringLiteral("paintbrush.pointed"), Theme::lilac, this));
    SettingsBlocks::addRow(
        *column, SettingsBlocks::intro(QStringLiteral("Theme"), QStringLiteral("Choose how Mirvane looks.")), 22);

    auto* themeRow = new QWidget(this);
    themeRow->setObjectName(QStringLiteral("themeRow"));
    themeRow->setAccessibleName(tr("Theme"));
    auto* themeLayout = new QHBoxLayout(themeRow);
    themeLayout->setContentsMargins(0, 0, 0, 0);
    themeLayout->setSpacing(14);
    // Equal stretch gives the theme cards equal widths, and top alignment lets each keep its own
    // height.
    for (AppearanceSetting setting : themes)
        themeLayout->addWidget(themeChoice(setting), 1, Qt::AlignTop);
    SettingsBlocks::addRow(*column, themeRow, 12);

    SettingsBlocks::addRow(*column,
        SettingsBlocks::intro(
            QStringLiteral("Recording feedback"), QStringLiteral("Choose what you see while you speak.")),
        28);
    auto* feedbackRow = new QWidget(this);
    feedbackRow->setObjectName(QStringLiteral("feedbackRow"));
    feedbackRow->setAccessibleName(tr("Recording feedback"));
    auto* feedbackLayout = new QHBoxLayout(feedbackRow);
    feedbackLayout->setContentsMargins(0, 0, 0, 0);
    feedbackLayout->setSpacing(14);
    for (HUDStyle style : styles) {
        SettingsChoiceCard* card = feedbackChoice(style);
        // The feedback cards stop growing at 240, and the stretch added after the loop takes the
        // remaining width, so they stay together at the leading edge.
        card->setMaximumWidth(240);
        feedbackLayout->addWidget(card, 1, Qt::AlignTop);
    }
    feedbackLayout->addStretch(0);
    SettingsBlocks::addRow(*column, feedbackRow, 12);

    SettingsBlocks::addRow(*column, confettiRow(), 28);
    // The sound block is optional; with a null pointer the section ends at the confetti row.
    if (sounds)
        SettingsBlocks::addRow(*column, sounds, 28);

    // The braced list works only because the three signals have the same pointer type. A signal
    // with different parameters needs its own connect call.
    for (auto signal : {&AppModel::appearanceChanged, &AppModel::hudStyleChanged, &AppModel::hudConfettiEnabledChanged})
        connect(&m_model, signal, this, &AppearanceSection::refresh);
    // Comes after all rows are built, because it uses the confetti switch, which is null until
    // confettiRow() has run.
    refresh();
}

QString AppearanceSection::title(AppearanceSetting setting)
{
    switch (setting) {
    case AppearanceSetting::system:
        return QStringLiteral("System");
    case AppearanceSetting::light:
        return QStringLiteral("Light");
    case AppearanceSetting::dark:
        // Dark leaves the switch and uses the return below, so every path returns a string while
        // the switch still names each setting.
        break;
    }
    return QStringLiteral("Dark");
}

QString AppearanceSection::detail(AppearanceSetting setting)
{
    switch (setting) {
    case AppearanceSetting::system:
        return QStringLiteral("Follows your desktop setting");
    case AppearanceSetting::light:
        return QStringLiteral("Always light");
    case AppearanceSetting::dark:
        break;
    }
    return QStringLiteral("Always dark");
}

QString AppearanceSection::title(HUDStyle style)
{
    return style == HUDStyle::pet ? QStringLiteral("Pet") : QStringLiteral("Minimal");
}

// Passes the value on to the cards and keeps no copy, so a card created after this call would not
// receive it.
void AppearanceSection::setReduceMotion(bool reduceMotion)
{
    for (SettingsChoiceCard* card : m_themeCards)
        card->setReduceMotion(reduceMotion);
    for (SettingsChoiceCard* card : m_feedbackCards)
        card->setReduceMotion(reduceMotion);
}

// Builds one theme card and records it in the map. A click changes only the model; the card is
// marked as selected when appearanceChanged brings the new value back through refresh().
SettingsChoiceCard* AppearanceSection::themeChoice(AppearanceSetting setting)
{
    auto* card = new SettingsChoiceCard(
        title(setting) + QStringLiteral(" theme"), detail(setting), QMargins(12, 12, 12, 12), 160, this);
    card->setObjectName(QStringLiteral("theme-") + toString(setting));
    // The setting's string form ends both the object name and the preview's name, so a change to
    // toString() affects both.
    card->body()->addWidget(
        SettingsPreviewTile::theme(setting, QStringLiteral("settings-theme-") + toString(setting), card));
    card->body()->addWidget(titled(title(setting), detail(setting), 2, card));
    connect(card, &QAbstractButton::clicked, this, [this, setting] { m_model.setAppearance(setting); });
    m_themeCards.insert(setting, card);
    return card;
}

// Works like themeChoice(), but for a recording style. A style other than pet takes the minimal
// texts and symbol, so a new style would need its own branches here.
SettingsChoiceCard* AppearanceSection::feedbackChoice(HUDStyle style)
{
    const bool pet = style == HUDStyle::pet;
    const QString help = pet ? QStringLiteral("A tiny companion acts out each step of your dictation")
                             : QStringLiteral("Quiet waveform while you speak, with optional success confetti");
    auto* card = new SettingsChoiceCard(
        title(style) + QStringLiteral(" recording feedback"), help, QMargins(14, 12, 14, 12), 124, this);
    card->setObjectName(QStringLiteral("feedback-") + toString(style));
    card->body()->addWidget(SettingsPreviewTile::strip(QStringLiteral("settings-feedback-") + toString(style),
        pet ? QStringLiteral("hare.fill") : QStringLiteral("waveform"), pet ? 4 : 8, pet ? 1.15 : 1, card));
    card->body()->addWidget(
        titled(title(style), pet ? QStringLiteral("Waveform + companion") : QStringLiteral("Clean waveform"), 1, card));
    connect(card, &QAbstractButton::clicked, this, [this, style] { m_model.setHUDStyle(style); });
    m_feedbackCards.insert(style, card);
    return card;
}

QWidget* AppearanceSection::confettiRow()
{
    SettingsBlocks::SwitchRow row = SettingsBlocks::switchRow(QStringLiteral("Success confetti"),
        QStringLiteral("Show a confetti burst when your text lands successfully."),
        QStringLiteral("Sound feedback is controlled separately below."), Theme::lilac,
        QStringLiteral("Shows a confetti burst after a successful dictation"));
    row.row->setObjectName(QStringLiteral("confettiRow"));
    // Kept for refresh(), which sets the switch from the model.
    m_confetti = row.toggle;
    m_confetti->setObjectName(QStringLiteral("confetti"));
    // The model has no action for this one: the page publishes, then stores.
    connect(m_confetti, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setHudConfettiEnabled(on);
        // Stored only on a click. A change that arrives from the model moves the switch through
        // setChecked(), which does not send clicked, so nothing is written back.
        m_defaults.setBoolean(HUDSettingsKeys::confettiEnabled, on);
    });
    return row.row;
}

// Goes over all cards rather than just the new choice, so the previously selected card is cleared
// in the same pass. It runs in full for each of the three signals, whichever value changed.
void AppearanceSection::refresh()
{
    for (auto it = m_themeCards.cbegin(); it != m_themeCards.cend(); ++it)
        it.value()->setSelected(it.key() == m_model.appearance());
    for (auto it = m_feedbackCards.cbegin(); it != m_feedbackCards.cend(); ++it)
        it.value()->setSelected(it.key() == m_model.hudStyle());
    m_confetti->setChecked(m_model.hudConfettiEnabled());
}
