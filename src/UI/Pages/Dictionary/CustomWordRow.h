#pragma once

#include "Engine/Vocabulary/CustomWord.h"
#include "UI/Pages/Dictionary/DictionaryRow.h"

class ThemeLabel;

// One custom word of the dictionary list: a monogram tile, the spelling (with a badge when it is
// too short to boost), the ways it may be heard, and Edit and Delete, which show while the row
// is hovered. The list decides the hover state; the row reports the pointer entering and leaving.
class CustomWordRow final : public DictionaryRow
{
    Q_OBJECT

public:
    explicit CustomWordRow(const CustomWord& word, QWidget* parent = nullptr);

    const CustomWord& word() const { return m_word; }
    QString monogramText() const;
    QString aliasLine() const;
    bool showsTooShortBadge() const;

Q_SIGNALS:
    void editRequested();

protected:
    // Edit, then Delete.
    void addMenuActions(QMenu& menu) override;

private:
    CustomWord m_word;
    ThemeLabel* m_monogram = nullptr;
    ThemeLabel* m_aliases = nullptr;
    QWidget* m_badge = nullptr;
};
