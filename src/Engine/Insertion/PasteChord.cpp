/*
 * Picks the paste chord from what is known of the target, and names chords for the log. The lists
 * of X terminals are consulted first, and the general kind of target decides only when neither
 * list matches.
 */
#include "Engine/Insertion/PasteChord.h"

#include <QSet>

bool pastesOnlyPrimary(const QString& desktopId, const QString& windowClass)
{
    static const QSet<QString> ids {
        QStringLiteral("debian-xterm"),
        QStringLiteral("debian-uxterm"),
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("rxvt-unicode"),
        QStringLiteral("urxvt"),
        QStringLiteral("urxvtc"),
        QStringLiteral("st"),
    };
    // Lower case.
    static const QSet<QString> classes {
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("rxvt-unicode"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
    };
    // The desktop id has to match exactly, while the class is lowered first, so "XTerm" matches
    // "xterm"; an empty string matches neither list.
    return ids.contains(desktopId) || classes.contains(windowClass.toLower());
}

PasteChord pasteChordFor(PasteTarget target, const QString& desktopId, const QString& windowClass)
{
    // Has to come before the switch: xterm may also arrive as PasteTarget::terminal, which would
    // give it Ctrl+Shift+V.
    if (pastesOnlyPrimary(desktopId, windowClass))
        return PasteChord::shiftInsert;
    switch (target) {
    case PasteTarget::terminal:
        return PasteChord::ctrlShiftV;
    case PasteTarget::unknown:
        return PasteChord::shiftInsert;
    case PasteTarget::application:
        break;
    }
    return PasteChord::ctrlV;
}

QString chordName(PasteChord chord)
{
    switch (chord) {
    case PasteChord::ctrlV:
        return QStringLiteral("Ctrl+V");
    case PasteChord::ctrlShiftV:
        return QStringLiteral("Ctrl+Shift+V");
    case PasteChord::shiftInsert:
        break;
    }
    return QStringLiteral("Shift+Insert");
}
