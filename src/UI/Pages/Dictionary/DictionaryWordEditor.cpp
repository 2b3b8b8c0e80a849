/*
 * Edits a private copy of one word and hands it to the model on Save. Each change of text runs
 * refreshSaveButton, which asks canSave, and save asks again before it builds the changed word.
 * The model is held by reference and must outlive the dialog.
 */
#include "UI/Pages/Dictionary/DictionaryWordEditor.h"

#include "Platform/Foundation/Text.h"
#include "UI/AppModel.h"
#include "UI/Kit/MirvaneButton.h"
#include "UI/Kit/ThemeLabel.h"
#include "UI/Pages/Dictionary/DictionaryRules.h"
#include "UI/Theme/Theme.h"
#include "UI/Theme/ThemeFonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The returned layout has no parent yet; the caller must add it to the dialog's layout, which then
// takes over the label and field.
QVBoxLayout* labeled(const QString& label, QLineEdit* field)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(new ThemeLabel(label, ThemeFonts::sans(12, QFont::Medium), Theme::muted));
    column->addWidget(field);
    return column;
}

} // namespace

DictionaryWordEditor::DictionaryWordEditor(AppModel& model, const CustomWord& word, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_word(word)
{
    setObjectName(QStringLiteral("wordEditor"));
    setWindowTitle(QStringLiteral("Edit word"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);
    QPalette background = palette();
    // The colour is resolved once, here, and painted because auto-fill is switched on below.
    background.setColor(QPalette::Window, Theme::color(Theme::paper, this));
    setPalette(background);
    setAutoFillBackground(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(16);
    column->addWidget(new ThemeLabel(QStringLiteral("Edit word"), ThemeFonts::sans(17, QFont::DemiBold), Theme::ink));

    m_canonical = new QLineEdit(word.canonical);
    m_canonical->setObjectName(QStringLiteral("editorSpelling"));
    m_canonical->setPlaceholderText(QStringLiteral("Name, brand, or technical term"));
    column->addLayout(labeled(QStringLiteral("Correct spelling"), m_canonical));
    // Joined with commas because save splits the text on commas again through parseAliases.
    m_aliases = new QLineEdit(word.aliases.join(QStringLiteral(", ")));
    m_aliases->setObjectName(QStringLiteral("editorAliases"));
    m_aliases->setPlaceholderText(QStringLiteral("Other spellings, comma-separated"));
    column->addLayout(labeled(QStringLiteral("What Mirvane may hear (optional)"), m_aliases));

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    auto* cancel
        = new MirvaneButton(QStringLiteral("Cancel"), MirvaneButtonVariant::monoSecondary, MirvaneButtonSize::compact);
    cancel->setObjectName(QStringLiteral("editorCancel"));
    m_save = new MirvaneButton(QStringLiteral("Save"), MirvaneButtonVariant::monoPrimary, MirvaneButtonSize::compact);
    m_save->setObjectName(QStringLiteral("editorSave"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(cancel, &MirvaneButton::clicked, this, &QDialog::reject);
    connect(m_save, &MirvaneButton::clicked, this, &DictionaryWordEditor::save);
    // Return anywhere in the sheet presses Save while it is enabled.
    for (QLineEdit* field : {m_canonical, m_aliases}) {
        // Return reaches save directly, past the button's disabled state, which is why save checks
        // canSave itself.
        connect(field, &QLineEdit::returnPressed, this, &DictionaryWordEditor::save);
        connect(field, &QLineEdit::textChanged, this, &DictionaryWordEditor::refreshSaveButton);
    }
    // The fields were filled before their signals were connected, so the button's first state has
    // to be set by hand.
    refreshSaveButton();
}

bool DictionaryWordEditor::canSave() const
{
    // Passing the word's own id keeps an unchanged spelling from counting as a duplicate. The list
    // is read from the model on each call, so words added meanwhile count too.
    return DictionaryRules::canStoreWord(m_canonical->text(), m_model.customWords(), m_word.id);
}

void DictionaryWordEditor::save()
{
    if (!canSave())
        return;
    // Starting from the original keeps its id and whatever else the sheet doesn't edit.
    CustomWord changed = m_word;
    changed.canonical = Text::trimmedWhitespaceAndNewlines(m_canonical->text());
    changed.aliases = DictionaryRules::parseAliases(m_aliases->text());
    m_model.updateWord(changed);
    accept();
}

void DictionaryWordEditor::refreshSaveButton()
{
    m_save->setEnabled(canSave());
}
