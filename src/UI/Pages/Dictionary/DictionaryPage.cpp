/*
 * Builds the page once and then keeps it in step with the model in one direction: user actions
 * call the model, its change signals rebuild the rows, and the handlers here never alter the row
 * lists directly. Typing in an add card recomputes that card's note and button, while typing in
 * the search rebuilds the word rows. Rows are thrown away and created anew on each rebuild, so the
 * hovered id and the word being edited live in the page rather than in a row. The build functions
 * must run before connectSignals and the first refresh, which use the widgets they create.
 */
#include "UI/Pages/Dictionary/DictionaryPage.h"

#include "Platform/Foundation/Text.h"
#include "UI/AppModel.h"
#include "UI/Control/Card.h"
#include "UI/Control/PageHeader.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/PictogramView.h"
#include "UI/Kit/RoundedPanel.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Kit/ThemeScrollBar.h"
#include "UI/Pages/Dictionary/AddCardField.h"
#include "UI/Pages/Dictionary/CustomWordRow.h"
#include "UI/Pages/Dictionary/DictionaryRules.h"
#include "UI/Pages/Dictionary/DictionaryWordEditor.h"
#include "UI/Pages/Dictionary/SnippetRow.h"
#include "UI/Pages/LayoutClearing.h"
#include "UI/Pages/PageColumn.h"
#include "UI/Pages/PlainField.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Left, right and bottom margin of the scrolled column. It lies inside PageColumn::maximumWidth,
// so at full width the cards and lists get 2 * 32 = 64 pixels less than that maximum.
constexpr int pageMargin = 32;

QWidget* iconTile(const QString& symbol, int side, double points, ThemeColor colour, double radius)
{
    auto* tile = new RoundedPanel(radius, Theme::paperLight, Theme::hairline);
    tile->setFixedSize(side, side);
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new PictogramView(PictogramFamily::dictionary, symbol, points, colour, QSize(side, side)), 0, Qt::AlignCenter);
    return tile;
}

// The returned layout has no parent yet. Its widgets get theirs when addCard puts the layout into
// the card's column, and from then on the card owns them.
QLayout* cardHeader(const QString& icon, const QString& title, const QString& subtitle)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(iconTile(icon, 34, 14, Theme::inkSoft, 9), 0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    text->addWidget(new ThemeLabel(title, ThemeFonts::sans(14.5, QFont::DemiBold), Theme::ink));
    auto* sub = new ThemeLabel(subtitle, ThemeFonts::sans(12), Theme::muted);
    sub->setWordWrap(true);
    text->addWidget(sub);
    row->addLayout(text, 1);
    row->addSpacing(8);
    return row;
}

// The footer keeps its height with or without a note: a blank note is a single space.
QLayout* cardFooter(ThemeLabel* note, QWidget* button)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(note);
    row->addStretch(1);
    row->addWidget(button);
    return row;
}

// Takes over both fields and both layouts. The minimum height and the stretch above the footer put
// the buttons of two neighbouring cards on one line, even if one subtitle wraps to more lines, as
// long as neither card needs more than 292 pixels.
QWidget* addCard(QLayout* header, AddCardField* first, AddCardField* second, QLayout* footer)
{
    auto* card = new Card;
    card->setMinimumHeight(292);
    QVBoxLayout* column = card->body();
    column->setSpacing(16);
    column->addLayout(header);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(12);
    fields->addWidget(first);
    fields->addWidget(second);
    column->addLayout(fields);
    column->addStretch(1);
    column->addLayout(footer);
    return card;
}

// Hands the number label back through `count`, so the caller can name it and later update it. The
// pointer passed in is overwritten, and the "0" stands only until the first rebuild.
QLayout* sectionHeader(const QString& title, ThemeLabel*& count)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new ThemeLabel(title, ThemeFonts::sans(13, QFont::DemiBold), Theme::ink));
    auto* capsule = new RoundedPanel(9, Theme::paperLight, Theme::hairline);
    // Without the fixed policy the capsule could stretch with the row; this way it is just as wide
    // as the number in it.
    capsule->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(capsule);
    layout->setContentsMargins(7, 2, 7, 2);
    count = new ThemeLabel(QStringLiteral("0"), ThemeFonts::sans(11.5, QFont::Medium), Theme::muted);
    layout->addWidget(count);
    row->addWidget(capsule);
    return row;
}

// The inset is a margin of the holder, because the line itself would fill whatever width its
// layout gives it. The holder goes into the same layout as the rows, so clearing that layout takes
// the separators along with them.
QWidget* separator(int leadingInset)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(leadingInset, 0, 0, 0);
    auto* line = new RoundedPanel(0, Theme::hairline, FixedColor::clear);
    line->setFixedHeight(1);
    layout->addWidget(line);
    return holder;
}

QWidget* notice(const QString& symbol, double points, const QString& title, const QFont& titleFont, const QString& text,
    double textPoints, int verticalPadding, int spacing)
{
    auto* panel = new RoundedPanel(14, Theme::cream.at(0.65), Theme::hairline);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(20, verticalPadding, 20, verticalPadding);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignHCenter);
    // Only this symbol gets the framed 48-pixel tile; another symbol is drawn bare in a 24 by 24
    // area. A changed symbol name at the call in buildWordsSection would silently switch the look.
    if (symbol == QLatin1String("character.book.closed"))
        column->addWidget(iconTile(symbol, 48, points, Theme::muted, 12), 0, Qt::AlignHCenter);
    else
        column->addWidget(new PictogramView(PictogramFamily::dictionary, symbol, points, Theme::muted, QSize(24, 24)),
            0, Qt::AlignHCenter);
    auto* heading = new ThemeLabel(title, titleFont, Theme::ink);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto* body = new ThemeLabel(text, ThemeFonts::sans(textPoints), Theme::muted);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    // A centred item is sized from its hint, which is unsteady for a wrapping label; the fixed
    // width makes the line breaks independent of the page's width.
    body->setFixedWidth(320);
    column->addWidget(body, 0, Qt::AlignHCenter);
    return panel;
}

void setNote(ThemeLabel& label, const std::optional<QString>& note)
{
    label.setText(note.value_or(QStringLiteral(" ")));
}

} // namespace

DictionaryPage::DictionaryPage(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("dictionaryPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The header goes into the page's own layout and not into the scroll area, so it stays in
    // place while the cards and lists scroll.
    page->addWidget(
        new PageHeader(QStringLiteral("Dictionary"), QStringLiteral("Teach Mirvane the names and terms you use"),
            Theme::ink, QStringLiteral("home-card-usage"), nullptr));

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dictionaryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    ThemeScrollBar::installOn(*scroll);
    // The canvas follows the width of the viewport. Without this it would keep its own size and
    // the column could not adapt to the window.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto* canvas = new QWidget;
    auto* centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    // The holder is the only item of the centring layout, so once it reaches its maximum width the
    // remaining space is split evenly to its left and right.
    auto* columnHolder = new QWidget;
    columnHolder->setMaximumWidth(PageColumn::maximumWidth);
    auto* column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(pageMargin, 0, pageMargin, pageMargin);
    column->setSpacing(16);
    centring->addWidget(columnHolder);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    // Equal stretch factors give both cards half the width each, and the top alignment lets each
    // keep its own height instead of being pulled to that of the taller one.
    cards->addWidget(buildAddCard(), 1, Qt::AlignTop);
    cards->addWidget(buildSnippetCard(), 1, Qt::AlignTop);
    column->addLayout(cards);
    column->addWidget(buildWordsSection());
    column->addWidget(buildSnippetsSection());
    column->addStretch(1);
    scroll->setWidget(canvas);
    // setWidget turns the fill on; the page shows through instead of Qt's grey.
    canvas->setAutoFillBackground(false);
    page->addWidget(scroll, 1);

    // The signals report only later changes, so the notes, buttons, counts and rows need this
    // first pass to show what the model already holds.
    connectSignals();
    refreshAddCard();
    refreshSnippetCard();
    rebuildWords();
    rebuildSnippets();
}

DictionaryPage::~DictionaryPage() = default;

// Defined here because getting a typed pointer out of the QPointer casts down from QObject, which
// needs the complete DictionaryWordEditor; the header only declares it.
DictionaryWordEditor* DictionaryPage::editor() const
{
    return m_editor;
}

// The members set here are plain pointers for later access. The widgets belong to the returned
// card, and through it to the page once the constructor adds the card to a layout.
QWidget* DictionaryPage::buildAddCard()
{
    m_canonical = new AddCardField(
        QStringLiteral("Correct spelling"), std::nullopt, QStringLiteral("Name, brand, or technical term"));
    // The object name goes on the inner field rather than on its wrapper, so a lookup by name
    // finds the widget that takes the text.
    m_canonical->field().setObjectName(QStringLiteral("canonicalField"));
    m_aliases = new AddCardField(QStringLiteral("What Mirvane may hear"), QStringLiteral("Optional"),
        QStringLiteral("Other spellings, comma-separated"));
    m_aliases->field().setObjectName(QStringLiteral("aliasesField"));
    m_wordNote = new ThemeLabel(QStringLiteral(" "), ThemeFonts::sans(11.5), Theme::amber);
    m_wordNote->setObjectName(QStringLiteral("validationNote"));
    m_addWord = new MirvaneButton(
        QStringLiteral("Add to dictionary"), MirvaneButtonVariant::monoSecondary, MirvaneButtonSize::compact);
    m_addWord->setObjectName(QStringLiteral("addWordButton"));
    return addCard(cardHeader(QStringLiteral("plus"), QStringLiteral("Add a new word"),
                       QStringLiteral("Enter how it should be spelled. Optionally add other ways Mirvane might "
                                      "hear it.")),
        m_canonical, m_aliases, cardFooter(m_wordNote, m_addWord));
}

QWidget* DictionaryPage::buildSnippetCard()
{
    m_spoken = new AddCardField(QStringLiteral("When I say"), std::nullopt, QStringLiteral("my email"));
    m_spoken->field().setObjectName(QStringLiteral("spokenField"));
    m_replacement
        = new AddCardField(QStringLiteral("Mirvane types"), std::nullopt, QStringLiteral("jane.doe@example.com"));
    m_replacement->field().setObjectName(QStringLiteral("replacementField"));
    m_snippetNote = new ThemeLabel(QStringLiteral(" "), ThemeFonts::sans(11.5), Theme::amber);
    m_snippetNote->setObjectName(QStringLiteral("snippetNote"));
    m_addSnippet = new MirvaneButton(
        QStringLiteral("Add snippet"), MirvaneButtonVariant::monoSecondary, MirvaneButtonSize::compact);
    m_addSnippet->setObjectName(QStringLiteral("addSnippetButton"));
    return addCard(cardHeader(QStringLiteral("text.badge.plus"), QStringLiteral("Add a snippet"),
                       QStringLiteral("Say a short phrase, have Mirvane type the whole thing.")),
        m_spoken, m_replacement, cardFooter(m_snippetNote, m_addSnippet));
}

// Stacks two alternatives, the notice for an empty dictionary and the list with its search.
// rebuildWords shows one of them, and a hidden widget takes no room in the layout, so the section
// needs no page switching.
QWidget* DictionaryPage::buildWordsSection()
{
    auto* section = new QWidget;
    auto* stack = new QVBoxLayout(section);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    m_wordsEmpty = notice(QStringLiteral("character.book.closed"), 22, QStringLiteral("No words yet"),
        ThemeFonts::sans(15, QFont::DemiBold),
        QStringLiteral("Add a name, brand, or term above \u2014 Mirvane will use your preferred spelling."), 12.5, 36,
        10);
    m_wordsEmpty->setObjectName(QStringLiteral("wordsEmptyState"));
    stack->addWidget(m_wordsEmpty);

    m_wordsList = new QWidget;
    m_wordsList->setObjectName(QStringLiteral("wordsList"));
    auto* column = new QVBoxLayout(m_wordsList);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addLayout(sectionHeader(QStringLiteral("Your words"), m_wordsCount));
    // Only possible after sectionHeader has returned, since that call creates the label.
    m_wordsCount->setObjectName(QStringLiteral("wordsCount"));
    header->addStretch(1);

    auto* search = new RoundedPanel(9, Theme::cream, Theme::line);
    search->setFixedSize(240, 34);
    auto* searchRow = new QHBoxLayout(search);
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->setSpacing(8);
    searchRow->addWidget(new PictogramView(
        PictogramFamily::dictionary, QStringLiteral("magnifyingglass"), 12.5, Theme::muted, QSize(16, 16)));
    m_search = new PlainField(QStringLiteral("Search dictionary"), ThemeFonts::sans(13));
    m_search->setObjectName(QStringLiteral("searchField"));
    searchRow->addWidget(m_search, 1);
    m_clearSearch = new MirvaneButton(MirvaneButtonVariant::icon, MirvaneButtonSize::compact);
    m_clearSearch->setObjectName(QStringLiteral("clearSearchButton"));
    m_clearSearch->setIcon(Pictograms::icon(PictogramFamily::dictionary, QStringLiteral("xmark.circle.fill"), 12));
    m_clearSearch->setAccessibleName(QStringLiteral("Clear search"));
    // The search starts empty, so there is nothing to clear; rebuildWords updates this with each
    // change of the text.
    m_clearSearch->setVisible(false);
    searchRow->addWidget(m_clearSearch);
    header->addWidget(search);
    column->addLayout(header);

    m_wordRowsPanel = new RoundedPanel(14, Theme::cream, Theme::hairline);
    m_wordRowsPanel->setObjectName(QStringLiteral("wordRows"));
    m_wordRowsLayout = new QVBoxLayout(m_wordRowsPanel);
    m_wordRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_wordRowsLayout->setSpacing(0);
    column->addWidget(m_wordRowsPanel);

    // Takes the place of the rows when the search matches nothing. It sits below the header, so
    // the search field stays in reach to change the text.
    m_searchEmpty = notice(QStringLiteral("magnifyingglass"), 18, QStringLiteral("No matching words"),
        ThemeFonts::sans(14, QFont::Medium), QStringLiteral("Try a different search, or add a new word above."), 12, 28,
        8);
    m_searchEmpty->setObjectName(QStringLiteral("emptySearchState"));
    column->addWidget(m_searchEmpty);
    stack->addWidget(m_wordsList);
    return section;
}

// Unlike the words, snippets have no notice for an empty list: rebuildSnippets hides this whole
// section instead, which is why it is kept in m_snippets.
QWidget* DictionaryPage::buildSnippetsSection()
{
    m_snippets = new QWidget;
    m_snippets->setObjectName(QStringLiteral("snippetsSection"));
    auto* column = new QVBoxLayout(m_snippets);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->addLayout(sectionHeader(QStringLiteral("Snippets"), m_snippetsCount));
    m_snippetsCount->setObjectName(QStringLiteral("snippetsCount"));
    header->addStretch(1);
    column->addLayout(header);
    auto* list = new RoundedPanel(14, Theme::cream, Theme::hairline);
    m_snippetRowsLayout = new QVBoxLayout(list);
    m_snippetRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_snippetRowsLayout->setSpacing(0);
    column->addWidget(list);
    return m_snippets;
}

void DictionaryPage::connectSignals()
{
    // The add card is refreshed along with the rows because its note and button are judged against
    // the word list, so adding or removing a word can change the verdict on text that is already
    // typed.
    connect(&m_model, &AppModel::customWordsChanged, this, [this] {
        rebuildWords();
        refreshAddCard();
    });
    // For example, with "my email" typed and marked as already a snippet, deleting that snippet
    // has to remove the note although the field itself did not change.
    connect(&m_model, &AppModel::textShortcutsChanged, this, [this] {
        rebuildSnippets();
        refreshSnippetCard();
    });
    for (AddCardField* field : {m_canonical, m_aliases})
        connect(&field->field(), &QLineEdit::textChanged, this, &DictionaryPage::refreshAddCard);
    for (AddCardField* field : {m_spoken, m_replacement})
        connect(&field->field(), &QLineEdit::textChanged, this, &DictionaryPage::refreshSnippetCard);
    connect(m_addWord, &MirvaneButton::clicked, this, &DictionaryPage::add);
    connect(m_addSnippet, &MirvaneButton::clicked, this, &DictionaryPage::addSnippet);
    // Clearing the search needs no handler of its own: emptying the field emits textChanged, and
    // rebuildWords then shows the full list and hides the clear button.
    connect(m_search, &QLineEdit::textChanged, this, &DictionaryPage::rebuildWords);
    connect(m_clearSearch, &MirvaneButton::clicked, m_search, &QLineEdit::clear);

    // Ctrl+Return adds the word while the button is enabled; plain Return only ends editing.
    auto* addShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works only while the keyboard focus is on the page or on a widget inside it, so
    // it does not fire from elsewhere in the window.
    addShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut knows nothing of the button's state, hence the check; that state is the one
    // refreshAddCard last computed.
    connect(addShortcut, &QShortcut::activated, this, [this] {
        if (m_addWord->isEnabled())
            add();
    });
}

AddCardField& DictionaryPage::field(AddField which) const
{
    switch (which) {
    case AddField::canonical:
        return *m_canonical;
    case AddField::aliases:
        return *m_aliases;
    case AddField::spoken:
        return *m_spoken;
    // Leaves the switch for the return below it, so the function returns a field on every path,
    // and without a default case a compiler can still warn about an enumerator that is not
    // handled.
    case AddField::replacement:
        break;
    }
    return *m_replacement;
}

// Undoes the single space that setNote writes for a missing note, so callers get an empty string.
QString DictionaryPage::validationNote() const
{
    return m_wordNote->text().trimmed();
}

QString DictionaryPage::snippetNote() const
{
    return m_snippetNote->text().trimmed();
}

// Note and button come from two separate rules. Showing a warning does not by itself disable the
// button, so a change to one rule must not be expected to carry over to the other.
void DictionaryPage::refreshAddCard()
{
    const QString spelling = m_canonical->text();
    setNote(*m_wordNote, DictionaryRules::validationWarning(spelling, m_model.customWords()));
    m_addWord->setEnabled(DictionaryRules::canStoreWord(spelling, m_model.customWords()));
}

void DictionaryPage::refreshSnippetCard()
{
    const QString spoken = m_spoken->text();
    // A blank field is never called a duplicate. With two spaces typed, the trimmed text is empty,
    // the second test is skipped and the note stays blank.
    const bool duplicate = !Text::trimmedSpacesAndTabs(spoken).isEmpty()
        && DictionaryRules::isDuplicateSnippet(spoken, m_model.textShortcuts());
    setNote(*m_snippetNote, duplicate ? std::optional(QStringLiteral("Already a snippet")) : std::nullopt);
    m_addSnippet->setEnabled(DictionaryRules::canAddSnippet(spoken, m_replacement->text(), m_model.textShortcuts()));
}

// Passes the word to the model and leaves the list alone; the new row appears when the model emits
// customWordsChanged. The spelling loses its surrounding whitespace here, and parseAliases turns
// the second field into a list.
void DictionaryPage::add()
{
    // The rules hold also when add() is reached without the button.
    if (DictionaryRules::canStoreWord(m_canonical->text(), m_model.customWords()))
        m_model.addWord(
            Text::trimmedWhitespaceAndNewlines(m_canonical->text()), DictionaryRules::parseAliases(m_aliases->text()));
    // Clearing a filled field emits textChanged, so refreshAddCard brings the note and the button
    // up to date without a call here. The focus then returns to the spelling, ready for the next
    // word.
    m_canonical->setText(QString());
    m_aliases->setText(QString());
    m_canonical->field().setFocus(Qt::OtherFocusReason);
}

// Works as add() does: the model's textShortcutsChanged brings in the row, and emptying the fields
// refreshes the card.
void DictionaryPage::addSnippet()
{
    if (DictionaryRules::canAddSnippet(m_spoken->text(), m_replacement->text(), m_model.textShortcuts()))
        m_model.addShortcut(m_spoken->text(), m_replacement->text());
    m_spoken->setText(QString());
    m_replacement->setText(QString());
    m_spoken->field().setFocus(Qt::OtherFocusReason);
}

void DictionaryPage::edit(const CustomWord& word)
{
    // One editor at a time: a request made while a sheet is open is dropped, and the word being
    // edited stays the same.
    if (m_editor)
        return;
    m_editingWord = word;
    m_editor = new DictionaryWordEditor(m_model, word, this);
    // Runs for any way the dialog finishes, accepted or rejected. The dialog is still emitting its
    // signal at this point, so it is deleted later rather than at once, and the pointer is emptied
    // right away so that edit() can open the next one.
    connect(m_editor, &QDialog::finished, this, [this] {
        m_editingWord.reset();
        if (m_editor)
            m_editor->deleteLater();
        m_editor = nullptr;
    });
    m_editor->open();
}

void DictionaryPage::rebuildWords()
{
    // The notice and the list depend on all words, not on the search. With five words and a search
    // that matches none, the count still reads 5 and the header stays, while the rows panel gives
    // way to the "No matching words" notice.
    const QList<CustomWord>& words = m_model.customWords();
    m_wordsEmpty->setVisible(words.isEmpty());
    m_wordsList->setVisible(!words.isEmpty());
    m_wordsCount->setText(QString::number(words.size()));
    m_clearSearch->setVisible(!m_search->text().isEmpty());

    for (CustomWordRow* row : std::as_const(m_wordRows))
        row->setHovered(false);
    clearLayout(*m_wordRowsLayout);
    m_wordRows.clear();

    const QList<CustomWord> shown = DictionaryRules::filterWords(words, m_search->text());
    m_wordRowsPanel->setVisible(!shown.isEmpty());
    m_searchEmpty->setVisible(!words.isEmpty() && shown.isEmpty());
    for (const CustomWord& word : shown) {
        // A separator precedes each row but the first, so three rows get two lines and none hangs
        // at either end.
        if (!m_wordRows.isEmpty())
            m_wordRowsLayout->addWidget(separator(54));
        auto* row = new CustomWordRow(word);
        // The new row takes over the hovered look of the one it replaces, so Edit and Delete do
        // not vanish under a resting pointer when the list is rebuilt.
        row->setHovered(m_hoveredWord == word.id);
        const QUuid id = word.id;
        connect(row, &CustomWordRow::pointerEntered, this, [this, id] { setHoveredWord(id); });
        // Leaving clears the hover only if this row still holds it. If the pointer moves from A to
        // B and B's entering is reported first, the late report from A finds B's id and changes
        // nothing.
        connect(row, &CustomWordRow::pointerLeft, this, [this, id] {
            if (m_hoveredWord == id)
                setHoveredWord(std::nullopt);
        });
        // The word is captured by value because `shown` is gone once this function returns, while
        // the row can ask for editing much later. Removing needs only the id.
        connect(row, &CustomWordRow::editRequested, this, [this, word] { edit(word); });
        connect(row, &CustomWordRow::deleteRequested, this, [this, id] { m_model.removeWord(id); });
        m_wordRowsLayout->addWidget(row);
        m_wordRows << row;
    }
}

// Follows the same steps as rebuildWords but without a filter, so the count always equals the
// number of rows.
void DictionaryPage::rebuildSnippets()
{
    const QList<TextShortcut>& shortcuts = m_model.textShortcuts();
    m_snippets->setVisible(!shortcuts.isEmpty());
    m_snippetsCount->setText(QString::number(shortcuts.size()));
    clearLayout(*m_snippetRowsLayout);
    m_snippetRows.clear();
    for (const TextShortcut& shortcut : shortcuts) {
        if (!m_snippetRows.isEmpty())
            m_snippetRowsLayout->addWidget(separator(14));
        auto* row = new SnippetRow(shortcut);
        row->setHovered(m_hoveredSnippet == shortcut.id);
        const QUuid id = shortcut.id;
        connect(row, &SnippetRow::pointerEntered, this, [this, id] { setHoveredSnippet(id); });
        connect(row, &SnippetRow::pointerLeft, this, [this, id] {
            if (m_hoveredSnippet == id)
                setHoveredSnippet(std::nullopt);
        });
        connect(row, &SnippetRow::deleteRequested, this, [this, id] { m_model.removeShortcut(id); });
        m_snippetRowsLayout->addWidget(row);
        m_snippetRows << row;
    }
}

// Sets every row from the one stored id, so at most one word looks hovered. An empty id equals no
// word's id and therefore turns all rows off.
void DictionaryPage::setHoveredWord(std::optional<QUuid> id)
{
    m_hoveredWord = id;
    for (CustomWordRow* row : std::as_const(m_wordRows))
        row->setHovered(id == row->word().id);
}

// Snippets keep a hovered id of their own, so a change here leaves the word rows as they are.
void DictionaryPage::setHoveredSnippet(std::optional<QUuid> id)
{
    m_hoveredSnippet = id;
    for (SnippetRow* row : std::as_const(m_snippetRows))
        row->setHovered(id == row->shortcut().id);
}
