/*
 * Lays out one word as a row and turns its two buttons and its context menu into the same two
 * requests. The constructor reads the word once, and nothing here updates the labels afterwards,
 * so a changed word needs a new row. The row neither edits nor removes anything: it emits
 * editRequested or deleteRequested, and whoever created it acts on them.
 */
#include "UI/Pages/Dictionary/CustomWordRow.h"

#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/Pictograms.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Dictionary/DictionaryRules.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

CustomWordRow::CustomWordRow(const CustomWord& word, QWidget* parent)
    : DictionaryRow(parent)
    , m_word(word)
{
    setObjectName(QStringLiteral("wordRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    auto* tile = new RoundedPanel(8, Theme::paperLight, Theme::hairline);
    tile->setFixedSize(32, 32);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    m_monogram = new ThemeLabel(
        DictionaryRules::monogram(word.canonical), ThemeFonts::sans(13, QFont::DemiBold), Theme::inkSoft);
    m_monogram->setAlignment(Qt::AlignCenter);
    tileLayout->addWidget(m_monogram);
    row->addWidget(tile);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    auto* spelling = new ThemeLabel(word.canonical, ThemeFonts::serif(14, QFont::Medium), Theme::ink);
    spelling->setObjectName(QStringLiteral("wordSpelling"));
    title->addWidget(spelling);
    // The badge is built only for such a word, and m_badge stays null otherwise;
    // showsTooShortBadge relies on exactly that.
    if (DictionaryRules::isTooShortToBoost(word.canonical)) {
        auto* badge = new RoundedPanel(8, Theme::amber.at(0.12), FixedColor::clear);
        badge->setObjectName(QStringLiteral("tooShortBadge"));
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(6, 2, 6, 2);
        badgeLayout->addWidget(
            new ThemeLabel(QStringLiteral("too short to boost"), ThemeFonts::sans(10.5, QFont::Medium), Theme::amber));
        title->addWidget(badge);
        m_badge = badge;
    }
    title->addStretch(1);
    text->addLayout(title);
    // aliasLine reads m_word, not the parameter, so it works here only because the initializer
    // list has already filled m_word.
    m_aliases = new ThemeLabel(aliasLine(), ThemeFonts::sans(11.5), Theme::muted);
    m_aliases->setObjectName(QStringLiteral("wordAliases"));
    m_aliases->setWordWrap(true);
    // Room for two wrapped lines and 2 pixels to spare: with a line spacing of 15 the limit is 15
    // * 2 + 2 = 32. A long list of aliases therefore cannot make the row grow without bound.
    m_aliases->setMaximumHeight(QFontMetrics(m_aliases->font()).lineSpacing() * 2 + 2);
    text->addWidget(m_aliases);
    row->addLayout(text, 1);
    row->addSpacing(8);

    auto* edit = new MirvaneButton(QStringLiteral("Edit"), MirvaneButtonVariant::quiet, MirvaneButtonSize::compact);
    edit->setObjectName(QStringLiteral("editWordButton"));
    auto* remove = new MirvaneButton(MirvaneButtonVariant::destructive, MirvaneButtonSize::compact);
    remove->setObjectName(QStringLiteral("deleteWordButton"));
    remove->setIcon(Pictograms::icon(PictogramFamily::dictionary, QStringLiteral("trash"), 12));
    remove->setToolTip(QStringLiteral("Delete"));
    // The button shows only an icon, so a screen reader needs a name, and the spelling in it tells
    // the Delete buttons of different rows apart.
    remove->setAccessibleName(QStringLiteral("Delete ") + word.canonical);
    addHoverButton(*row, edit);
    addHoverButton(*row, remove);
    connect(edit, &MirvaneButton::clicked, this, &CustomWordRow::editRequested);
    connect(remove, &MirvaneButton::clicked, this, &CustomWordRow::deleteRequested);
}

QString CustomWordRow::monogramText() const
{
    return m_monogram->text();
}

// Aliases "a" and "b" give "May hear: a, b"; an empty list gets its own sentence instead of a
// prefix with nothing after it.
QString CustomWordRow::aliasLine() const
{
    if (m_word.aliases.isEmpty())
        return QStringLiteral("Exact spelling only");
    return QStringLiteral("May hear: ") + m_word.aliases.join(QStringLiteral(", "));
}

bool CustomWordRow::showsTooShortBadge() const
{
    return m_badge != nullptr;
}

void CustomWordRow::addMenuActions(QMenu& menu)
{
    // The menu emits the same signals as the hover buttons, so both ways end in the same handlers.
    connect(menu.addAction(QStringLiteral("Edit")), &QAction::triggered, this, &CustomWordRow::editRequested);
    connect(menu.addAction(QStringLiteral("Delete")), &QAction::triggered, this, &CustomWordRow::deleteRequested);
}
