/*
 * Stacks a fixed information card over one switch row. The card has no behaviour; the switch
 * writes to the model on a click, and the model's signal brings the value back through refresh.
 * Refresh also asks the model whether formatting can run at all, and that answer overrides the
 * stored setting in what the switch shows.
 */
#include "UI/Pages/Settings/TranscriptionSection.h"

#include "UI/AppModel.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/ToggleSwitch.h"
#include "UI/Pages/PageFormats.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/Settings/SettingsBlocks.h"
#include "UI/Pages/Settings/SettingsChoiceCard.h"
#include "UI/Pages/Settings/SettingsSectionLabel.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Always drawn as a selected card of the blue accent; it has no action.
class OnDeviceCard final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Borrows the static painters of SettingsChoiceCard to match the choice cards without being a
    // button. The background goes first, since it would otherwise cover the border.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SettingsChoiceCard::paintBackground(painter, QRectF(rect()), true, ChoiceAccent::blue, this);
        SettingsChoiceCard::paintBorder(painter, QRectF(rect()), true, ChoiceAccent::blue, this);
    }
};

} // namespace

TranscriptionSection::TranscriptionSection(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("transcriptionSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(
        new SettingsSectionLabel(tr("Transcription"), QStringLiteral("text.book.closed"), Theme::blue, this));
    SettingsBlocks::addRow(*column, onDeviceRow(), 14);

    // The note given here is replaced by the refresh at the end of the constructor. The same
    // sentence stands in refresh for the available case, so a change of wording belongs in both
    // places.
    SettingsBlocks::SwitchRow formatting = SettingsBlocks::switchRow(QStringLiteral("AI formatting"),
        QStringLiteral("Changed your mind mid-sentence? “Meet Friday — no wait, Thursday” is typed as just "
                       "“Meet Thursday.”"),
        QStringLiteral("Uses a 100% private AI on this computer. Adds about half a second, only when you correct "
                       "yourself."),
        Theme::blue, QStringLiteral("Keeps only what you settled on when you correct yourself mid-sentence"));
    m_formatting = formatting.toggle;
    m_formatting->setObjectName(QStringLiteral("aiFormatting"));
    // The cast is unchecked and relies on switchRow making its note a PageLabel.
    m_formattingNote = static_cast<PageLabel*>(formatting.note);
    // Writing the switch from refresh does not emit clicked, so the model's signal cannot loop
    // back into setMergeEnabled.
    connect(m_formatting, &QAbstractButton::clicked, this, [this](bool on) { m_model.setMergeEnabled(on); });
    SettingsBlocks::addRow(*column, formatting.row, 24);

    connect(&m_model, &AppModel::mergeEnabledChanged, this, &TranscriptionSection::refresh);
    refresh();
}

QWidget* TranscriptionSection::onDeviceRow()
{
    auto* card = new OnDeviceCard(this);
    card->setObjectName(QStringLiteral("onDevice"));
    // The card paints itself and its text sits in child labels, so it gets one spoken summary of
    // its own.
    card->setAccessibleName(tr("On-device transcription. Nothing is ever sent to a server."));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 16, 14, 16);
    row->setSpacing(14);
    // Top alignment keeps the symbol beside the heading when the lines below wrap and the card
    // grows taller.
    row->addWidget(new PictogramView(PictogramFamily::settings, QStringLiteral("lock.shield.fill"), 22, Theme::inkSoft,
                       QSize(36, 36), card),
        0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(
        new PageLabel(QStringLiteral("On-device"), ThemeFonts::sans(13.5, QFont::DemiBold), Theme::ink, false, card));
    texts->addWidget(
        new PageLabel(QStringLiteral("Your speech is transcribed and cleaned up entirely on this computer."),
            ThemeFonts::sans(11.5), Theme::muted, true, card));
    texts->addWidget(
        new PageLabel(QStringLiteral("No recording or transcript is ever sent to a server. Works offline."),
            ThemeFonts::sans(11.5), Theme::muted, true, card));
    // The stretch gives the texts all the width the symbol leaves, which is what the wrapping
    // labels wrap to.
    row->addLayout(texts, 1);
    return card;
}

void TranscriptionSection::refresh()
{
    // Without a language-model runtime the switch would claim a repair that never happens.
    const std::optional<QString> unavailable = m_model.mergeUnavailableReason();
    // The optional holds a reason when formatting cannot run, so an empty one means available.
    m_formatting->setEnabled(!unavailable);
    // With a reason present the switch shows off even if the setting is on. The setting itself is
    // left alone, so a later refresh without a reason shows it on again.
    m_formatting->setChecked(!unavailable && m_model.mergeEnabled());
    m_formattingNote->setText(unavailable ? PageFormats::unavailableFormattingNote(*unavailable)
                                          : QStringLiteral("Uses a 100% private AI on this computer. Adds about half a "
                                                           "second, only when you correct yourself."));
}
