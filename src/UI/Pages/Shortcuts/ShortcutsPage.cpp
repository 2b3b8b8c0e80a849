/*
 * Builds one card for each shortcut and a setup guide above them, then keeps them current from the
 * model. The constructor creates the widgets first and stores the changeable ones in m_cards,
 * because refresh walks that list and would otherwise find nothing to fill. Clicks go to the model
 * alone; its signals bring the new hotkey, recording slot, conflict or mode back to refresh, which
 * rewrites the cards. The guide has its own signal and its own refresh.
 */
#include "UI/Pages/Shortcuts/ShortcutsPage.h"

#include "UI/AppModel.h"
#include "UI/Control/Card.h"
#include "UI/Control/PageHeader.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Pages/PageColumn.h"
#include "UI/Pages/PageLabel.h"
#include "UI/Pages/PagePanel.h"
#include "UI/Pages/Shortcuts/ShortcutModeOption.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Gives the order of the cards on the page. The name compiles only where Qt's slots keyword macro
// is turned off, as QT_NO_KEYWORDS does; otherwise it would expand to nothing.
const QList<Hotkey::Slot> slots {Hotkey::Slot::talk, Hotkey::Slot::captureNotes, Hotkey::Slot::pasteLast};

// The last case breaks to the final return instead of using a default label, so a compiler can
// warn about an unhandled slot while each path still returns a value. The other switches over the
// slot have the same form.
QString symbolOf(Hotkey::Slot slot)
{
    switch (slot) {
    case Hotkey::Slot::talk:
        return QStringLiteral("mic.fill");
    case Hotkey::Slot::captureNotes:
        return QStringLiteral("note.text.badge.plus");
    case Hotkey::Slot::pasteLast:
        break;
    }
    return QStringLiteral("doc.on.clipboard");
}

} // namespace

ShortcutsPage::ShortcutsPage(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("shortcutsPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageHeader(tr("Shortcuts"), tr("Choose your preferred shortcuts for using Mirvane"), Theme::ink,
        QStringLiteral("home-card-usage"), nullptr, this));

    auto* cards = new QWidget;
    auto* column = new QVBoxLayout(cards);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildSetupGuide());
    for (Hotkey::Slot slot : slots)
        column->addWidget(buildCard(slot));
    auto* scrolled = new QWidget;
    auto* scrolledLayout = new QVBoxLayout(scrolled);
    scrolledLayout->setContentsMargins(0, 0, 0, 0);
    scrolledLayout->addWidget(PageColumn::wrap(cards, QMargins(32, 0, 32, 32)));
    // The stretch takes up spare height, so the cards stay at the top of a tall window instead of
    // spreading out.
    scrolledLayout->addStretch(1);
    page->addWidget(PageColumn::scrollArea(scrolled), 1);

    // One refresh serves eight signals because a change in one slot can affect the others:
    // recording in one card disables the Edit buttons of the rest. The list needs signals of one
    // pointer type.
    for (auto signal : {&AppModel::talkHotkeyChanged, &AppModel::captureNotesHotkeyChanged,
             &AppModel::pasteLastHotkeyChanged, &AppModel::recordingSlotChanged, &AppModel::shortcutConflictChanged,
             &AppModel::shortcutReservedChanged, &AppModel::talkModeChanged, &AppModel::captureNotesModeChanged})
        connect(&m_model, signal, this, &ShortcutsPage::refresh);
    connect(&m_model, &AppModel::shortcutSetupGuideChanged, this, &ShortcutsPage::refreshSetupGuide);
    refresh();
    refreshSetupGuide();
}

// The labels start empty and are filled by refreshSetupGuide. The outer frame is what m_setupGuide
// keeps, so hiding it removes the whole card and not just its content.
QWidget* ShortcutsPage::buildSetupGuide()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new PageLabel(QStringLiteral("Set up the shortcuts in your desktop"),
        ThemeFonts::sans(15.5, QFont::DemiBold), Theme::ink, false, content));
    m_setupInstructions = new PageLabel({}, ThemeFonts::sans(12), Theme::muted, true, content);
    m_setupInstructions->setObjectName(QStringLiteral("setupInstructions"));
    column->addWidget(m_setupInstructions);
    m_setupLines = new PageLabel({}, ThemeFonts::mono(11.5), Theme::inkSoft, true, content);
    m_setupLines->setObjectName(QStringLiteral("setupLines"));
    // The lines are meant for the desktop's configuration, so they can be selected and copied by
    // mouse or keyboard.
    m_setupLines->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_setupLines);
    Card* framed = Card::wrap(content);
    framed->setObjectName(QStringLiteral("shortcutSetupGuide"));
    m_setupGuide = framed;
    return framed;
}

void ShortcutsPage::refreshSetupGuide()
{
    const std::optional<ShortcutSetupGuide>& guide = m_model.shortcutSetupGuide();
    m_setupGuide->setVisible(guide.has_value());
    // Without a guide the labels keep their former text, which does not matter while the frame
    // around them is hidden.
    if (!guide)
        return;
    m_setupInstructions->setText(guide->instructions);
    m_setupLines->setText(guide->configLines.join(QLatin1Char('\n')));
}

QString ShortcutsPage::title(Hotkey::Slot slot)
{
    switch (slot) {
    case Hotkey::Slot::talk:
        return QStringLiteral("Talk");
    case Hotkey::Slot::captureNotes:
        return QStringLiteral("Capture notes");
    case Hotkey::Slot::pasteLast:
        break;
    }
    return QStringLiteral("Paste last transcript");
}

QString ShortcutsPage::description(Hotkey::Slot slot)
{
    switch (slot) {
    case Hotkey::Slot::talk:
        return QStringLiteral("Your everyday voice-typing shortcut.");
    case Hotkey::Slot::captureNotes:
        return QStringLiteral("Save what you say as a note instead of pasting it.");
    case Hotkey::Slot::pasteLast:
        break;
    }
    return QStringLiteral("Put your most recent dictation into the focused field again.");
}

// An empty result means there is no problem, and refresh uses that to choose the prompt's text,
// symbol and colour. A reserved combination is reported before a conflict if the model holds both.
// A conflict with the talk slot reads "In use by Talk — try another".
QString ShortcutsPage::recordingMessage() const
{
    if (m_model.shortcutReserved())
        return QStringLiteral("Ctrl+V is reserved — try another");
    if (const std::optional<Hotkey::Slot> conflict = m_model.shortcutConflict())
        return QStringLiteral("In use by ") + title(*conflict) + QStringLiteral(" — try another");
    return {};
}

// Yields one part for each key with a "+" between neighbours, so three keys give five parts and a
// hotkey without keys gives an empty list.
QStringList ShortcutsPage::readout(const Hotkey& hotkey)
{
    QStringList parts;
    const QList<Hotkey::DisplayKey> keys = hotkey.displayKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (i > 0)
            parts << QStringLiteral("+");
        // The + operator binds tighter than <<, so symbol, space and name are joined into a single
        // part before it is appended.
        parts << (keys.at(i).symbol ? *keys.at(i).symbol + QLatin1Char(' ') : QString()) + keys.at(i).name;
    }
    return parts;
}

// Hands on a reference, so the model's getters must return references too and not temporaries. The
// result is for immediate use; refresh copies it when it has to remember it.
const Hotkey& ShortcutsPage::hotkeyFor(Hotkey::Slot slot) const
{
    switch (slot) {
    case Hotkey::Slot::talk:
        return m_model.talkHotkey();
    case Hotkey::Slot::captureNotes:
        return m_model.captureNotesHotkey();
    case Hotkey::Slot::pasteLast:
        break;
    }
    return m_model.pasteLastHotkey();
}

// Collects the widgets that change later in a local SlotCard and stores a copy at the end. The
// click handlers therefore capture the slot by value and never the local card, which is gone when
// they run.
QWidget* ShortcutsPage::buildCard(Hotkey::Slot slot)
{
    SlotCard card {slot};
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* tile = new PagePanel(Theme::paperLight, Theme::hairline, 10, content);
    tile->setFixedSize(38, 38);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new PictogramView(PictogramFamily::pages, symbolOf(slot), 15, Theme::muted, tile);
    icon->setColor(Theme::forest);
    tileLayout->addWidget(icon, 0, Qt::AlignCenter);
    header->addWidget(tile);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(new PageLabel(title(slot), ThemeFonts::sans(15.5, QFont::DemiBold), Theme::ink, false, content));
    titles->addWidget(new PageLabel(description(slot), ThemeFonts::sans(12), Theme::muted, true, content));
    header->addLayout(titles, 1);
    header->addSpacing(16);

    // A lasting place in the header for the readout, whose content refresh replaces. It sits next
    // to the recording prompt, and refresh shows one of the two at a time.
    card.readoutHolder = new QWidget(content);
    card.readoutHolder->setObjectName(QStringLiteral("readout"));
    auto* holder = new QHBoxLayout(card.readoutHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    header->addWidget(card.readoutHolder);

    card.prompt = new PagePanel(Theme::paperLight.at(0.78), FixedColor::clear, 8, content);
    card.prompt->setObjectName(QStringLiteral("recordingPrompt"));
    card.prompt->setFixedHeight(30);
    auto* prompt = new QHBoxLayout(card.prompt);
    prompt->setContentsMargins(11, 0, 11, 0);
    prompt->setSpacing(7);
    card.promptSymbol
        = new PictogramView(PictogramFamily::pages, QStringLiteral("keyboard"), 11.5, Theme::muted, card.prompt);
    card.promptText = new PageLabel({}, ThemeFonts::sans(11.5, QFont::DemiBold), Theme::amber, false, card.prompt);
    card.promptText->setObjectName(QStringLiteral("promptText"));
    prompt->addWidget(card.promptSymbol);
    prompt->addWidget(card.promptText);
    header->addWidget(card.prompt);

    auto* edit = new MirvaneButton(MirvaneButtonVariant::quiet, MirvaneButtonSize::compact, content);
    edit->setObjectName(QStringLiteral("edit"));
    // Refresh creates this button's icons at the same size, 11; the two values belong together.
    edit->setIconSize(Pictograms::glyphSize(11));
    // The same handler serves both roles of the button, starting a recording as "Edit" and ending
    // it as "Cancel".
    connect(edit, &QAbstractButton::clicked, this, [this, slot] { m_model.toggleRecordingShortcut(slot); });
    card.edit = edit;
    header->addWidget(edit);
    column->addLayout(header);

    // Pasting has no activation mode, so its card leaves hold and toggle null, and refresh must
    // test for that before using them.
    if (slot != Hotkey::Slot::pasteLast) {
        auto* choices = new PagePanel(Theme::cream.at(0.6), Theme::hairline, 12, content);
        choices->setObjectName(QStringLiteral("activation"));
        auto* row = new QHBoxLayout(choices);
        row->setContentsMargins(3, 3, 3, 3);
        row->setSpacing(0);
        card.hold = new ShortcutModeOption(
            QStringLiteral("Press and hold"), QStringLiteral("Hold while speaking. Release to finish."), choices);
        card.hold->setObjectName(QStringLiteral("hold"));
        card.toggle = new ShortcutModeOption(
            QStringLiteral("Tap to start & stop"), QStringLiteral("Tap once to start. Tap again to finish."), choices);
        card.toggle->setObjectName(QStringLiteral("toggle"));
        // The click does not mark the option itself; the model's mode signal leads to refresh,
        // which sets both options.
        connect(
            card.hold, &QAbstractButton::clicked, this, [this, slot] { m_model.setTalkMode(TalkMode::hold, slot); });
        connect(card.toggle, &QAbstractButton::clicked, this,
            [this, slot] { m_model.setTalkMode(TalkMode::toggle, slot); });
        row->addWidget(card.hold);
        row->addWidget(card.toggle);
        column->addWidget(choices, 0, Qt::AlignLeft);
    }

    Card* framed = Card::wrap(content);
    // The object name contains the visible title, as in "shortcut-Talk", so renaming a title also
    // changes the name by which the card is found.
    framed->setObjectName(QStringLiteral("shortcut-") + title(slot));
    // A placeholder that should equal no hotkey from the model, so the first refresh sees a
    // difference and builds the readout.
    card.shown = Hotkey {-1, 0, {}, false};
    // The list takes a copy, so each pointer has to be set before this line.
    m_cards.append(card);
    return framed;
}

QWidget* ShortcutsPage::buildReadout(const Hotkey& hotkey, QWidget* parent)
{
    auto* pill = new PagePanel(Theme::paperLight.at(0.78), FixedColor::clear, 8, parent);
    pill->setFixedHeight(30);
    // The keys are separate labels, so the pill carries the whole combination as one spoken name.
    pill->setAccessibleName(QStringLiteral("Current shortcut: ") + hotkey.accessibleDisplayString());
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(11, 0, 11, 0);
    row->setSpacing(6);
    row->addWidget(new PictogramView(PictogramFamily::pages, QStringLiteral("keyboard"), 11.5, Theme::muted, pill));
    for (const QString& part : readout(hotkey)) {
        // Separators are recognised by the very text that readout puts between keys, so changing
        // it there means changing it here. They are drawn smaller and paler than the keys.
        const bool separator = part == QLatin1String("+");
        auto* label = new PageLabel(part, ThemeFonts::sans(separator ? 10.5 : 11.5, QFont::DemiBold),
            separator ? Theme::muted : Theme::inkSoft, false, pill);
        label->setObjectName(separator ? QStringLiteral("separator") : QStringLiteral("key"));
        row->addWidget(label);
    }
    return pill;
}

void ShortcutsPage::refresh()
{
    const std::optional<Hotkey::Slot> recording = m_model.recordingSlot();
    const QString message = recordingMessage();
    for (SlotCard& card : m_cards) {
        // An empty optional compares unequal to each slot, so with no recording under way this is
        // false for the whole list.
        const bool mine = recording == card.slot;
        const Hotkey& hotkey = hotkeyFor(card.slot);
        // The readout is rebuilt only for a new hotkey; the other signals that lead here would
        // otherwise recreate the same labels each time.
        if (!(hotkey == card.shown)) {
            QLayout* holder = card.readoutHolder->layout();
            // takeAt hands over the item without deleting anything. The widget goes first because
            // it is reached through the item. On the first run the layout is empty and the loop
            // ends at once.
            while (QLayoutItem* item = holder->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            holder->addWidget(buildReadout(hotkey, card.readoutHolder));
            card.shown = hotkey;
        }
        card.readoutHolder->setVisible(!mine);
        card.prompt->setVisible(mine);
        // The message is the same for each card, but it is seen only in the one being recorded,
        // since the other prompts are hidden.
        card.promptSymbol->setName(
            message.isEmpty() ? QStringLiteral("keyboard") : QStringLiteral("exclamationmark.triangle.fill"));
        card.promptSymbol->setColor(message.isEmpty() ? Theme::amber : Theme::signal);
        card.promptText->setText(message.isEmpty() ? QStringLiteral("Press a key combination…") : message);
        card.promptText->setColor(message.isEmpty() ? Theme::amber : Theme::signal);
        card.edit->setText(mine ? tr("Cancel") : tr("Edit"));
        card.edit->setIcon(
            Pictograms::icon(PictogramFamily::pages, mine ? QStringLiteral("xmark") : QStringLiteral("pencil"), 11));
        // The size hint depends on the text and icon just set, so this has to follow them; the
        // fixed width then fits "Edit" or "Cancel" exactly.
        card.edit->setFixedWidth(card.edit->sizeHint().width());
        // With no recording the buttons are all enabled. While Talk is being recorded only its own
        // stays enabled, as "Cancel", so a second recording cannot be started from another card.
        card.edit->setEnabled(!recording || mine);
        // The visible label is the same on several cards, so the spoken one names the shortcut:
        // "Change Talk shortcut" or "Cancel changing Talk shortcut".
        card.edit->setAccessibleName((mine ? QStringLiteral("Cancel changing ") : QStringLiteral("Change "))
            + title(card.slot) + QStringLiteral(" shortcut"));
        if (card.hold) {
            const TalkMode mode = m_model.talkModeFor(card.slot);
            // Both options are written on each pass, so the former choice is cleared when the mode
            // changes.
            card.hold->setSelected(mode == TalkMode::hold);
            card.toggle->setSelected(mode == TalkMode::toggle);
        }
    }
}
