/*
 * Runs the dictionary page against a real model and stores, from typing in its add fields to the
 * text a dictation finally inserts. The Rig builds a fixture, empties its vocabulary, makes the
 * model and puts a page on top. Tests then type into fields, press buttons, emit hover signals or
 * trigger menu items, and compare the page with the store beneath it. Further tests carry words
 * and snippets added on the page into a fake dictation, and the last one takes pictures of typical
 * states.
 */
#include "UI/Pages/Dictionary/CustomWordRow.h"
#include "UI/Pages/Dictionary/DictionaryPage.h"
#include "UI/Pages/Dictionary/DictionaryWordEditor.h"
#include "UI/Pages/Dictionary/SnippetRow.h"

#include "Engine/Transcription/VocabularyBooster.h"
#include "Fakes/FakeTermAcoustics.h"
#include "UI/AppModelFixture.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Pages/Dictionary/AddCardField.h"
#include "UI/Pages/PageShots.h"
#include "UI/Pages/PlainField.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace {

using Field = DictionaryPage::AddField;

struct Rig
{
    // The body runs after the member initializers, so the page already exists here. The fixed size
    // gives clicks and pictures the same layout each time.
    Rig() { page.resize(1000, 900); }

    // The store seeds its starter word when it is made; the tests start from an empty dictionary.
    AppModel& emptyDictionaryModel()
    {
        for (const CustomWord& word : fixture.base.vocabulary.snapshot())
            fixture.base.vocabulary.remove(word.id);
        // The model is made after the words are removed, so it never sees the starter word.
        return fixture.makeModel();
    }

    // Sets the text as a whole instead of sending key presses, so tabs, newlines and leading
    // blanks arrive exactly as written.
    void type(Field which, const QString& text) { page.field(which).setText(text); }

    QStringList shownSpellings() const
    {
        QStringList spellings;
        // Reads the rows the page currently holds, in their order, so a search narrows this list
        // while the store keeps all its words.
        for (const CustomWordRow* row : page.wordRows())
            spellings << row->word().canonical;
        return spellings;
    }

    // The order of these three members is the order of construction: the model comes out of the
    // fixture, and the page is built on the model. On destruction the page goes first. Moving a
    // line would use a member before it exists.
    AppModelFixture fixture;
    AppModel& model = emptyDictionaryModel();
    DictionaryPage page {model};
};

void clickAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            // The loop ends with the first match, so it does not go on over the menu's actions
            // after Edit or Delete has changed the page.
            action->trigger();
            return;
        }
    }
    // QFAIL returns from this helper only, so the calling test goes on and meets its own checks.
    QFAIL(qPrintable(QStringLiteral("no menu item ") + text));
}

} // namespace

class TestDictionaryPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addWordNoteAndButton_data();
    void addWordNoteAndButton();
    void addStoresTheTrimmedSpellingAndTheAliasesAsTyped();
    void ctrlReturnAddsOnlyWhileTheButtonIsEnabled();
    void aSpellingAlreadyListedIsRefused();
    void search_data();
    void search();
    void row_data();
    void row();
    void hoverStaysOnTheRowEnteredLast();
    void deleteFromTheButtonOrTheMenuRemovesTheWordAndKeepsTheSearch();
    void editorSavesInPlaceAndRefusesAnotherWordsSpelling();
    void snippetsAreAddedTrimmedListedAndDeleted();
    void aSnippetPhraseAlreadyListedIsRefused();
    void aWordAddedOnThePageReachesTheNextDictation();
    void aSnippetAddedOnThePageExpandsInTheNextDictation();
    void screenshots();
};

void TestDictionaryPage::addWordNoteAndButton_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("empty") << ""
                           << "" << false;
    // Blank input disables the button without a note, as an untouched field does. Notes are kept
    // for text that has something in it.
    QTest::newRow("only spaces and a newline") << "   \n"
                                               << "" << false;
    QTest::newRow("digits only") << "123"
                                 << "Use at least one letter" << false;
    QTest::newRow("punctuation only") << "-.-"
                                      << "Use at least one letter" << false;
    // This note is a warning, not a refusal: the word can be added although it is too short to be
    // boosted.
    QTest::newRow("two letters warn but add") << "Al"
                                              << "Under 3 characters won't be boosted" << true;
    // The length is measured after trimming. The six typed characters count as two and bring the
    // same warning.
    QTest::newRow("two letters in spaces") << "  Al  "
                                           << "Under 3 characters won't be boosted" << true;
    QTest::newRow("three letters") << "Ada"
                                   << "" << true;
    // Combining marks pass the test for a letter even without a base character. Two of them are
    // still under three characters, so the length warning appears.
    QTest::newRow("marks count as letters") << "\u0301\u0301"
                                            << "Under 3 characters won't be boosted" << true;
    QTest::newRow("listed spelling in another case") << "mirvane"
                                                     << "Already in your dictionary" << false;
}

void TestDictionaryPage::addWordNoteAndButton()
{
    QFETCH(QString, spelling);
    QFETCH(QString, note);
    QFETCH(bool, enabled);
    Rig rig;
    // The word is listed for all data rows, but only the last one collides with it.
    rig.model.addWord(QStringLiteral("Mirvane"), {});
    rig.type(Field::canonical, spelling);
    QCOMPARE(rig.page.validationNote(), note);
    QCOMPARE(rig.page.addWordButton().isEnabled(), enabled);
}

void TestDictionaryPage::addStoresTheTrimmedSpellingAndTheAliasesAsTyped()
{
    Rig rig;
    rig.page.show();
    // Keyboard focus needs an active window, and the focus checks at the end of this test depend
    // on it.
    QApplication::setActiveWindow(&rig.page);
    QVERIFY(rig.page.findChild<QWidget*>(QStringLiteral("wordsEmptyState"))->isVisible());
    rig.type(Field::canonical, QStringLiteral("  Kubernetes \t"));
    // Aliases are split at commas and trimmed, and empty pieces are dropped. Entries that repeat
    // the spelling, exactly or in another case, are kept, so four aliases come out of this text.
    rig.type(Field::aliases, QStringLiteral(", k8s ,, Kube , Kubernetes,kubernetes,"));
    QTest::mouseClick(&rig.page.addWordButton(), Qt::LeftButton, {}, rig.page.addWordButton().rect().center());

    const QList<CustomWord> stored = rig.fixture.base.vocabulary.snapshot();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().canonical, QStringLiteral("Kubernetes"));
    QCOMPARE(stored.first().aliases,
        (QStringList {QStringLiteral("k8s"), QStringLiteral("Kube"), QStringLiteral("Kubernetes"),
            QStringLiteral("kubernetes")}));
    // The store and the model's own list must agree after an add, since the page shows the model's
    // words.
    QCOMPARE(rig.model.customWords(), stored);
    QCOMPARE(rig.shownSpellings(), QStringList {QStringLiteral("Kubernetes")});
    QVERIFY(!rig.page.findChild<QWidget*>(QStringLiteral("wordsEmptyState"))->isVisible());
    QVERIFY(rig.page.field(Field::canonical).text().isEmpty());
    QVERIFY(rig.page.field(Field::aliases).text().isEmpty());
    // Focus goes back to the spelling field after a click on the button, so the next word can be
    // typed straight away.
    QVERIFY(rig.page.field(Field::canonical).field().hasFocus());
    QVERIFY(rig.page.field(Field::canonical).isFocusedLook());
}

void TestDictionaryPage::ctrlReturnAddsOnlyWhileTheButtonIsEnabled()
{
    Rig rig;
    rig.page.show();
    QApplication::setActiveWindow(&rig.page);
    PlainField& spelling = rig.page.field(Field::canonical).field();
    spelling.setFocus();
    // "42" has no letter, so the button is disabled and the shortcut must be refused just as a
    // click would be.
    rig.type(Field::canonical, QStringLiteral("42"));
    QTest::keyClick(&spelling, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(&spelling, Qt::Key_Return);
    QVERIFY(rig.fixture.base.vocabulary.snapshot().isEmpty());

    rig.type(Field::canonical, QStringLiteral("Zephyr"));
    // A plain Return adds nothing even for a valid word. Ctrl+Return two lines further down adds
    // it with the same text in the field.
    QTest::keyClick(&spelling, Qt::Key_Return);
    QVERIFY(rig.fixture.base.vocabulary.snapshot().isEmpty());
    QTest::keyClick(&spelling, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(rig.fixture.base.vocabulary.snapshot().size(), 1);
}

void TestDictionaryPage::aSpellingAlreadyListedIsRefused()
{
    Rig rig;
    rig.type(Field::canonical, QStringLiteral("Berlin"));
    rig.page.add();
    // The comparison trims and ignores case, so " BERLIN " collides with "Berlin".
    rig.type(Field::canonical, QStringLiteral(" BERLIN "));
    QVERIFY(!rig.page.addWordButton().isEnabled());
    // Even when reached without the button, the page adds no second entry.
    rig.page.add();
    QCOMPARE(rig.fixture.base.vocabulary.snapshot().size(), 1);
    // The refused text is cleared all the same, as after a successful add.
    QVERIFY(rig.page.field(Field::canonical).text().isEmpty());
}

void TestDictionaryPage::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("clearButton");

    const QStringList all {QStringLiteral("Berlin"), QStringLiteral("Café Noir"), QStringLiteral("Kubernetes")};
    // The list uses the trimmed query, which is empty here, but the clear button follows the raw
    // text. Three blanks therefore show all words and the button too.
    QTest::newRow("blank query shows all") << "   " << all << true;
    QTest::newRow("empty query shows all, no clear button") << "" << all << false;
    QTest::newRow("lower case part") << "lin" << QStringList {QStringLiteral("Berlin")} << true;
    QTest::newRow("upper case part") << "LIN" << QStringList {QStringLiteral("Berlin")} << true;
    QTest::newRow("spaces around") << "  Lin " << QStringList {QStringLiteral("Berlin")} << true;
    // Matching covers the aliases as well and ignores case: "K8S" finds the alias "k8s", and the
    // row shown is its word, "Kubernetes".
    QTest::newRow("alias only") << "K8S" << QStringList {QStringLiteral("Kubernetes")} << true;
    // Accents are not folded, unlike case: "cafe" does not find "Café Noir".
    QTest::newRow("accent must match") << "cafe" << QStringList {} << true;
    // Blanks inside the query count, only those around it are trimmed. "é n" matches across the
    // gap in "Café Noir".
    QTest::newRow("inner space must match") << "é n" << QStringList {QStringLiteral("Café Noir")} << true;
}

void TestDictionaryPage::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, shown);
    QFETCH(bool, clearButton);
    Rig rig;
    rig.page.show();
    rig.model.addWord(QStringLiteral("Berlin"), {});
    rig.model.addWord(QStringLiteral("Café Noir"), {});
    rig.model.addWord(QStringLiteral("Kubernetes"), {QStringLiteral("kube"), QStringLiteral("k8s")});
    rig.page.searchField().setText(query);

    QCOMPARE(rig.shownSpellings(), shown);
    // The count is the size of the whole dictionary and stays at 3 however few rows the query
    // leaves.
    QCOMPARE(rig.page.findChild<QLabel*>(QStringLiteral("wordsCount"))->text(), QStringLiteral("3"));
    QCOMPARE(rig.page.findChild<QWidget*>(QStringLiteral("emptySearchState"))->isVisible(), shown.isEmpty());
    // The search field must stay when nothing matches, or the query could no longer be changed.
    QVERIFY(rig.page.searchField().isVisible());
    QCOMPARE(rig.page.findChild<QWidget*>(QStringLiteral("clearSearchButton"))->isVisible(), clearButton);
}

void TestDictionaryPage::row_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<QStringList>("aliases");
    QTest::addColumn<QString>("monogram");
    QTest::addColumn<QString>("aliasLine");
    QTest::addColumn<bool>("tooShort");

    QTest::newRow("no aliases") << "zed" << QStringList {} << "Z"
                                << "Exact spelling only" << false;
    QTest::newRow("aliases joined") << "Kubernetes" << QStringList {QStringLiteral("kube"), QStringLiteral("k8s")}
                                    << "K"
                                    << "May hear: kube, k8s" << false;
    // The leading blank is skipped for the monogram and left out of the length, so " al" gives "A"
    // and counts as two characters.
    QTest::newRow("two letters after a space") << " al" << QStringList {} << "A"
                                               << "Exact spelling only" << true;
    QTest::newRow("one letter") << "x" << QStringList {} << "X"
                                << "Exact spelling only" << true;
    QTest::newRow("digit first") << "3M" << QStringList {} << "3"
                                 << "Exact spelling only" << true;
    // Upper-casing can lengthen a text: "ß" becomes "SS", so a monogram may hold more than one
    // letter.
    QTest::newRow("sharp s upper-cases to two letters") << "ßtraße" << QStringList {} << "SS"
                                                        << "Exact spelling only" << false;
    // The thumb and its skin-tone modifier form one user-perceived character, so the monogram
    // keeps both code points.
    QTest::newRow("emoji stays whole") << "👍🏽ok" << QStringList {} << "👍🏽"
                                       << "Exact spelling only" << false;
    // Without any visible character there is nothing to take a monogram from, and a middle dot
    // stands in.
    QTest::newRow("blank spelling") << "  " << QStringList {} << "\u00B7"
                                    << "Exact spelling only" << true;
}

void TestDictionaryPage::row()
{
    QFETCH(QString, spelling);
    QFETCH(QStringList, aliases);
    QFETCH(QString, monogram);
    QFETCH(QString, aliasLine);
    QFETCH(bool, tooShort);
    // A row needs no page or model; it works out its texts from the word alone.
    CustomWordRow row(CustomWord::make(spelling, aliases));
    QCOMPARE(row.monogramText(), monogram);
    QCOMPARE(row.aliasLine(), aliasLine);
    QCOMPARE(row.showsTooShortBadge(), tooShort);
}

void TestDictionaryPage::hoverStaysOnTheRowEnteredLast()
{
    Rig rig;
    rig.page.show();
    rig.model.addWord(QStringLiteral("Alpha"), {});
    rig.model.addWord(QStringLiteral("Bravo"), {});
    const QList<CustomWordRow*> rows = rig.page.wordRows();
    // The signals are emitted directly, which fixes the order of enter and leave. Real pointer
    // moves would leave that to the platform.
    Q_EMIT rows[0]->pointerEntered();
    // The next row's enter arrives before the first row's leave.
    Q_EMIT rows[1]->pointerEntered();
    // A late leave from a row that no longer has the hover must be ignored. If it cleared the
    // state, the second row would lose its delete button under the pointer.
    Q_EMIT rows[0]->pointerLeft();
    QCOMPARE(rig.page.hoveredWord(), rows[1]->word().id);
    QVERIFY(!rows[0]->isHovered());
    QVERIFY(rows[1]->isHovered());
    QVERIFY(!rows[1]->findChild<QWidget*>(QStringLiteral("deleteWordButton"))->isHidden());
    QVERIFY(rows[0]->findChild<QWidget*>(QStringLiteral("deleteWordButton"))->isHidden());
    // A leave from the row that does hold the hover clears it, and the page is back to no hovered
    // word.
    Q_EMIT rows[1]->pointerLeft();
    QCOMPARE(rig.page.hoveredWord(), std::nullopt);
}

void TestDictionaryPage::deleteFromTheButtonOrTheMenuRemovesTheWordAndKeepsTheSearch()
{
    Rig rig;
    rig.page.show();
    rig.model.addWord(QStringLiteral("Alpha"), {});
    rig.model.addWord(QStringLiteral("Alpine"), {});
    rig.model.addWord(QStringLiteral("Bravo"), {});
    rig.page.searchField().setText(QStringLiteral("al"));
    QCOMPARE(rig.shownSpellings(), (QStringList {QStringLiteral("Alpha"), QStringLiteral("Alpine")}));

    CustomWordRow* first = rig.page.wordRows().first();
    // The delete button is hidden until its row is hovered, so the enter signal has to come before
    // the click.
    Q_EMIT first->pointerEntered();
    auto* trash = first->findChild<MirvaneButton*>(QStringLiteral("deleteWordButton"));
    QTest::mouseClick(trash, Qt::LeftButton, {}, trash->rect().center());
    QCOMPARE(rig.shownSpellings(), QStringList {QStringLiteral("Alpine")});
    QCOMPARE(rig.page.searchField().text(), QStringLiteral("al"));
    // Two words are left, "Alpine" and "Bravo", though the query shows just one of them.
    QCOMPARE(rig.page.findChild<QLabel*>(QStringLiteral("wordsCount"))->text(), QStringLiteral("2"));

    // The rows are fetched again after the deletion instead of using `first`, whose word is gone
    // from the list.
    clickAction(rig.page.wordRows().first()->makeContextMenu(), QStringLiteral("Delete"));
    QCOMPARE(rig.fixture.base.vocabulary.snapshot().size(), 1);
    QCOMPARE(rig.fixture.base.vocabulary.snapshot().first().canonical, QStringLiteral("Bravo"));
    // "Bravo" is still stored but does not match "al". That is the state for a search without
    // results, not the one for an empty dictionary.
    QVERIFY(rig.page.findChild<QWidget*>(QStringLiteral("emptySearchState"))->isVisible());

    // Removing the last word through the model, not the page, shows that the page follows model
    // changes. With no words left, the empty state replaces the list.
    rig.model.removeWord(rig.model.customWords().first().id);
    QVERIFY(rig.page.findChild<QWidget*>(QStringLiteral("wordsEmptyState"))->isVisible());
    QVERIFY(!rig.page.findChild<QWidget*>(QStringLiteral("wordsList"))->isVisible());
}

void TestDictionaryPage::editorSavesInPlaceAndRefusesAnotherWordsSpelling()
{
    Rig rig;
    rig.page.show();
    rig.model.addWord(QStringLiteral("Alpha"), {QStringLiteral("alfa"), QStringLiteral("al fa")});
    rig.model.addWord(QStringLiteral("Bravo"), {});
    rig.model.addWord(QStringLiteral("Charlie"), {});

    clickAction(rig.page.wordRows().at(1)->makeContextMenu(), QStringLiteral("Edit"));
    DictionaryWordEditor* editor = rig.page.editor();
    QVERIFY(editor);
    QCOMPARE(rig.page.editingWord()->canonical, QStringLiteral("Bravo"));
    QCOMPARE(editor->aliasesField().text(), QString());

    // "alpha" belongs to another word when case is ignored, so saving is blocked.
    editor->spellingField().setText(QStringLiteral("alpha"));
    QVERIFY(!editor->canSave());
    editor->spellingField().setText(QStringLiteral("  1 2 "));
    QVERIFY(!editor->canSave());
    // Return must respect the same rule as canSave(): with "1 2", which has no letter, the stored
    // word stays as it was.
    QTest::keyClick(&editor->spellingField(), Qt::Key_Return);
    QCOMPARE(rig.fixture.base.vocabulary.snapshot().at(1).canonical, QStringLiteral("Bravo"));

    editor->spellingField().setText(QStringLiteral("  Bravissimo "));
    editor->aliasesField().setText(QStringLiteral(",bravo , ,brav,"));
    // In the editor a plain Return saves, whereas the page's add field wants Ctrl.
    QTest::keyClick(&editor->spellingField(), Qt::Key_Return);
    const QList<CustomWord> stored = rig.fixture.base.vocabulary.snapshot();
    QCOMPARE(stored.size(), 3);
    // The edited word keeps its place at index 1. Removing it and adding it anew would put it
    // elsewhere and could shift the row being looked at.
    QCOMPARE(stored.at(1).canonical, QStringLiteral("Bravissimo"));
    QCOMPARE(stored.at(1).aliases, (QStringList {QStringLiteral("bravo"), QStringLiteral("brav")}));
    QCOMPARE(rig.shownSpellings().at(1), QStringLiteral("Bravissimo"));
    QCOMPARE(rig.page.editingWord(), std::nullopt);

    // A word's own spelling is no duplicate; Cancel stores nothing.
    clickAction(rig.page.wordRows().first()->makeContextMenu(), QStringLiteral("Edit"));
    editor = rig.page.editor();
    QTRY_VERIFY(editor);
    QCOMPARE(editor->aliasesField().text(), QStringLiteral("alfa, al fa"));
    // The spelling is untouched and equals the stored one, so the duplicate check has to leave out
    // the word being edited.
    QVERIFY(editor->canSave());
    editor->aliasesField().setText(QString());
    editor->reject();
    // The alias field was emptied before the reject, yet both aliases are still stored: edits
    // reach the store on saving only.
    QCOMPARE(rig.fixture.base.vocabulary.snapshot().first().aliases.size(), 2);
    QCOMPARE(rig.page.editingWord(), std::nullopt);
}

void TestDictionaryPage::snippetsAreAddedTrimmedListedAndDeleted()
{
    Rig rig;
    rig.page.show();
    auto* section = rig.page.findChild<QWidget*>(QStringLiteral("snippetsSection"));
    QVERIFY(!section->isVisible());
    // A phrase of blanks counts as missing, so the button stays disabled even with a replacement
    // filled in.
    rig.type(Field::spoken, QStringLiteral("  \t "));
    rig.type(Field::replacement, QStringLiteral("x"));
    QVERIFY(!rig.page.addSnippetButton().isEnabled());

    rig.type(Field::spoken, QStringLiteral("  my email "));
    rig.type(Field::replacement, QStringLiteral(" jane@example.com  "));
    QVERIFY(rig.page.addSnippetButton().isEnabled());
    rig.page.addSnippet();
    QCOMPARE(rig.fixture.base.shortcuts.snapshot().size(), 1);
    QCOMPARE(rig.fixture.base.shortcuts.snapshot().first().spoken, QStringLiteral("my email"));
    QCOMPARE(rig.fixture.base.shortcuts.snapshot().first().replacement, QStringLiteral("jane@example.com"));
    QVERIFY(section->isVisible());
    QCOMPARE(rig.page.findChild<QLabel*>(QStringLiteral("snippetsCount"))->text(), QStringLiteral("1"));
    // The curly quotes belong to the row's display; the stored phrase has none.
    QCOMPARE(rig.page.snippetRows().first()->phraseText(), QStringLiteral("\u201Cmy email\u201D"));
    QVERIFY(rig.page.field(Field::spoken).text().isEmpty());
    QVERIFY(rig.page.field(Field::replacement).text().isEmpty());

    // This snippet comes in through the model, and the page must list it without being told.
    rig.model.addShortcut(QStringLiteral("sig"), QStringLiteral("Best, Jane"));
    SnippetRow* second = rig.page.snippetRows().at(1);
    Q_EMIT second->pointerEntered();
    QVERIFY(!second->findChild<QWidget*>(QStringLiteral("deleteSnippetButton"))->isHidden());
    clickAction(second->makeContextMenu(), QStringLiteral("Delete"));
    QCOMPARE(rig.model.textShortcuts().size(), 1);
    auto* trash = rig.page.snippetRows().first()->findChild<MirvaneButton*>(QStringLiteral("deleteSnippetButton"));
    // As with words, the button takes a click only once its row is hovered.
    Q_EMIT rig.page.snippetRows().first()->pointerEntered();
    QTest::mouseClick(trash, Qt::LeftButton, {}, trash->rect().center());
    QVERIFY(rig.fixture.base.shortcuts.snapshot().isEmpty());
    // The whole section goes away with the last snippet, just as it was hidden before the first.
    QVERIFY(!section->isVisible());
}

void TestDictionaryPage::aSnippetPhraseAlreadyListedIsRefused()
{
    Rig rig;
    rig.model.addShortcut(QStringLiteral("my  email"), QStringLiteral("jane@example.com"));
    // The stored phrase has two inner spaces and this one has a single space, other capitals and a
    // leading blank. They still count as the same phrase, so inner blanks are folded as well as
    // case.
    rig.type(Field::spoken, QStringLiteral(" My Email"));
    rig.type(Field::replacement, QStringLiteral("other@example.com"));
    QVERIFY(!rig.page.addSnippetButton().isEnabled());
    QCOMPARE(rig.page.snippetNote(), QStringLiteral("Already a snippet"));
    // Calling the page directly goes past the disabled button, and the duplicate must still be
    // refused.
    rig.page.addSnippet();
    QCOMPARE(rig.fixture.base.shortcuts.snapshot().size(), 1);
}

void TestDictionaryPage::aWordAddedOnThePageReachesTheNextDictation()
{
    Rig rig;
    CoordinatorFixture& base = rig.fixture.base;
    // The cleanup lower-cases everything; only a custom word keeps its spelling.
    base.formatter.transform = [](const QString& text) { return text.toLower(); };
    base.transcriber.result.text = QStringLiteral("push it to GitHub");
    QVERIFY(base.dictate());
    // This first dictation is the baseline: without the custom word the cleanup leaves "github".
    // The capitals seen later can then only come from the dictionary.
    QVERIFY(base.takeEvents().contains(QStringLiteral("insert: push it to github")));

    rig.type(Field::canonical, QStringLiteral("GitHub"));
    rig.type(Field::aliases, QStringLiteral("git hub"));
    rig.page.add();
    // Nothing is rebuilt between the two dictations, so the second one must pick up the new word
    // from the shared store.
    QVERIFY(base.dictate());
    QVERIFY(base.takeEvents().contains(QStringLiteral("insert: push it to GitHub")));

    // The booster over the same store takes the word as a term for its next pass.
    auto acoustics = std::make_shared<FakeTermAcoustics>();
    // The booster reads the same vocabulary the page wrote to. The factory hands it the fake,
    // which records the terms it is given.
    VocabularyBooster booster(base.vocabulary, base.tasks, [acoustics] { return BoosterAcoustics(acoustics); });
    booster.warmUpFully();
    booster.boost(QStringLiteral("push it to git hub"), {}, AudioSamples(16000, 0.0f), {});
    // The recorded term is the spelling "GitHub", although the boosted text holds its alias "git
    // hub".
    QVERIFY(acoustics->addedTerms.contains(QStringLiteral("GitHub")));
}

void TestDictionaryPage::aSnippetAddedOnThePageExpandsInTheNextDictation()
{
    Rig rig;
    CoordinatorFixture& base = rig.fixture.base;
    base.transcriber.result.text = QStringLiteral("reach me at my email please");
    rig.type(Field::spoken, QStringLiteral("my email"));
    rig.type(Field::replacement, QStringLiteral("jane@example.com"));
    rig.page.addSnippet();
    QVERIFY(base.dictate());
    // The phrase is replaced inside a longer sentence, and the words around it stay as they were.
    QVERIFY(base.takeEvents().contains(QStringLiteral("insert: reach me at jane@example.com please")));
}

void TestDictionaryPage::screenshots()
{
    Rig rig;
    rig.page.show();
    keepShot(rig.page, QStringLiteral("dictionary-empty"));
    rig.model.addWord(QStringLiteral("Kubernetes"), {QStringLiteral("kube"), QStringLiteral("k8s")});
    rig.model.addWord(QStringLiteral("Al"), {});
    rig.model.addWord(QStringLiteral("Mirvane"), {});
    rig.model.addShortcut(QStringLiteral("my email"), QStringLiteral("jane.doe@example.com"));
    // The long replacement puts a snippet row under pressure for width, next to the short one
    // above.
    rig.model.addShortcut(QStringLiteral("sig"),
        QStringLiteral("Best regards, Jane Doe — Head of Platform Engineering, Example Corporation, Berlin"));
    // "42" brings up the note about missing letters, and the hover below reveals a delete button
    // on the row for "Al", so one picture covers several states.
    rig.type(Field::canonical, QStringLiteral("42"));
    Q_EMIT rig.page.wordRows().at(1)->pointerEntered();
    keepShot(rig.page, QStringLiteral("dictionary-words"));
    rig.page.searchField().setText(QStringLiteral("zzz"));
    keepShot(rig.page, QStringLiteral("dictionary-no-match"));
    rig.page.edit(rig.model.customWords().first());
    // The editor is a widget of its own and is captured in place of the page.
    keepShot(*rig.page.editor(), QStringLiteral("dictionary-editor"));
}

QTEST_MAIN(TestDictionaryPage)
#include "TestDictionaryPage.moc"
