#pragma once

#include "Engine/Vocabulary/TextShortcut.h"
#include "UI/Pages/Dictionary/DictionaryRow.h"

// One snippet of the dictionary's list: the phrase in quotation marks, an arrow and the text it
// becomes, with a delete button that shows while the row is hovered.
class SnippetRow final : public DictionaryRow
{
    Q_OBJECT

public:
    explicit SnippetRow(const TextShortcut& shortcut, QWidget* parent = nullptr);

    const TextShortcut& shortcut() const { return m_shortcut; }
    QString phraseText() const;

protected:
    // One destructive "Delete".
    void addMenuActions(QMenu& menu) override;

private:
    TextShortcut m_shortcut;
};
