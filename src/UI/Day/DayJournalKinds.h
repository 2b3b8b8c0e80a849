#pragma once

#include "Engine/Day/JournalEntry.h"

#include <QColor>
#include <QList>
#include <QString>

// How each kind of journal line is shown.
namespace DayJournalKinds {

const QList<JournalEntry::Kind>& all();
QString glyph(JournalEntry::Kind kind);
QColor color(JournalEntry::Kind kind);
// The glyph, one space and the kind's name: "★ win".
QString title(JournalEntry::Kind kind);

} // namespace DayJournalKinds
