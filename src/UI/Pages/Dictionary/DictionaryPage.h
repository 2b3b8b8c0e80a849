#pragma once

#include "Engine/Vocabulary/CustomWord.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class AddCardField;
class AppModel;
class CustomWordRow;
class DictionaryWordEditor;
class MirvaneButton;
class PlainField;
class QLabel;
class QVBoxLayout;
class SnippetRow;
class ThemeLabel;

// The control window's Dictionary page: cards that add custom words and snippets, the word list
// with its search, and the snippet list. Everything listed comes from the model's published
// lists; the page keeps only what is being typed, hovered and edited.
class DictionaryPage : public QWidget
{
    Q_OBJECT

public:
    // The four add fields, in page order.
    enum class AddField { canonical, aliases, spoken, replacement };

    explicit DictionaryPage(AppModel& model, QWidget* parent = nullptr);
    ~DictionaryPage() override;

    AddCardField& field(AddField which) const;
    PlainField& searchField() const { return *m_search; }
    MirvaneButton& addWordButton() const { return *m_addWord; }
    MirvaneButton& addSnippetButton() const { return *m_addSnippet; }
    // The note under the add-word fields; empty when there is none.
    QString validationNote() const;
    QString snippetNote() const;

    QList<CustomWordRow*> wordRows() const { return m_wordRows; }
    QList<SnippetRow*> snippetRows() const { return m_snippetRows; }
    std::optional<QUuid> hoveredWord() const { return m_hoveredWord; }
    std::optional<QUuid> hoveredSnippet() const { return m_hoveredSnippet; }
    // The open editor sheet, null while no word is being edited.
    DictionaryWordEditor* editor() const;
    std::optional<CustomWord> editingWord() const { return m_editingWord; }

    void add();
    void addSnippet();
    void edit(const CustomWord& word);

private:
    QWidget* buildAddCard();
    QWidget* buildSnippetCard();
    QWidget* buildWordsSection();
    QWidget* buildSnippetsSection();
    void connectSignals();
    void refreshAddCard();
    void refreshSnippetCard();
    void rebuildWords();
    void rebuildSnippets();
    void setHoveredWord(std::optional<QUuid> id);
    void setHoveredSnippet(std::optional<QUuid> id);

    AppModel& m_model;
    AddCardField* m_canonical = nullptr;
    AddCardField* m_aliases = nullptr;
    AddCardField* m_spoken = nullptr;
    AddCardField* m_replacement = nullptr;
    MirvaneButton* m_addWord = nullptr;
    MirvaneButton* m_addSnippet = nullptr;
    ThemeLabel* m_wordNote = nullptr;
    ThemeLabel* m_snippetNote = nullptr;

    QWidget* m_wordsEmpty = nullptr;
    QWidget* m_wordsList = nullptr;
    ThemeLabel* m_wordsCount = nullptr;
    PlainField* m_search = nullptr;
    MirvaneButton* m_clearSearch = nullptr;
    QWidget* m_wordRowsPanel = nullptr;
    QVBoxLayout* m_wordRowsLayout = nullptr;
    QWidget* m_searchEmpty = nullptr;
    QList<CustomWordRow*> m_wordRows;

    QWidget* m_snippets = nullptr;
    ThemeLabel* m_snippetsCount = nullptr;
    QVBoxLayout* m_snippetRowsLayout = nullptr;
    QList<SnippetRow*> m_snippetRows;

    std::optional<QUuid> m_hoveredWord;
    std::optional<QUuid> m_hoveredSnippet;
    std::optional<CustomWord> m_editingWord;
    QPointer<DictionaryWordEditor> m_editor;
};
