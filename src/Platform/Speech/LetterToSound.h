#pragma once

#include <QString>
#include <QStringList>

// Pronunciations for words the pronunciation dictionary lacks: libespeak-ng's English
// phonemes, mapped to the acoustic model's phone set.
namespace LetterToSound {

// The model's phones ("M ER V EY N") for one word; empty when espeak-ng is missing or gives
// nothing the model can say.
QStringList phones(const QString& word);

} // namespace LetterToSound
