#pragma once

#include "Engine/Vocabulary/CustomWord.h"

#include <QDialog>

class AppModel;
class MirvaneButton;
class QLineEdit;

// The sheet in which one custom word is edited. Save stores the changed word in place and
// closes the sheet; Cancel closes it without a change.
class DictionaryWordEditor : public QDialog
{
    Q_OBJECT

public:
    DictionaryWordEditor(AppModel& model, const CustomWord& word, QWidget* parent = nullptr);

    QLineEdit& spellingField() const { return *m_canonical; }
    QLineEdit& aliasesField() const { return *m_aliases; }
    bool canSave() const;
    void save();

private:
    void refreshSaveButton();

    AppModel& m_model;
    CustomWord m_word;
    QLineEdit* m_canonical = nullptr;
    QLineEdit* m_aliases = nullptr;
    MirvaneButton* m_save = nullptr;
};
