/*
 * Maps each journal kind to its glyph, colour and menu title, and fixes the order in which kinds
 * are offered.
 */
#include "UI/Day/DayJournalKinds.h"

#include "UI/Bubble/BubbleTheme.h"

namespace DayJournalKinds {

// The list is built once and lives until the program ends, so the reference stays valid.
// DayJournalView matches its kind buttons to this order by index.
const QList<JournalEntry::Kind>& all()
{
    static const QList<JournalEntry::Kind> kinds {
        JournalEntry::Kind::note, JournalEntry::Kind::win, JournalEntry::Kind::idea, JournalEntry::Kind::snag};
    return kinds;
}

QString glyph(JournalEntry::Kind kind)
{
    switch (kind) {
    case JournalEntry::Kind::note:
        return QStringLiteral("–");
    case JournalEntry::Kind::win:
        return QStringLiteral("★");
    case JournalEntry::Kind::idea:
        return QStringLiteral("!");
    // Leaves the switch for the final return, which also gives a value outside the enum a defined
    // result.
    case JournalEntry::Kind::snag:
        break;
    }
    return QStringLiteral("×");
}

QColor color(JournalEntry::Kind kind)
{
    switch (kind) {
    case JournalEntry::Kind::note:
        return BubbleTheme::secondaryText();
    case JournalEntry::Kind::win:
        return BubbleTheme::done();
    case JournalEntry::Kind::idea:
        return BubbleTheme::accent();
    case JournalEntry::Kind::snag:
        break;
    }
    return BubbleTheme::snag();
}

QString title(JournalEntry::Kind kind)
{
    return glyph(kind) + u' ' + JournalEntry::rawValue(kind);
}

} // namespace DayJournalKinds
