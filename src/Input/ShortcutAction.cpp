/*
 * Turns a shortcut action into text and back through two word tables, one for slots and one for
 * kinds. The request item is a prefix plus the same two words a command carries, so
 * fromRequestItem() strips the prefix and leaves the checking to fromArguments(). A word changed
 * in a table changes for reading and writing alike, but usage() has its own literal and must be
 * changed with it.
 */
#include "Input/ShortcutAction.h"

namespace {

constexpr std::pair<Hotkey::Slot, const char*> slotWords[] = {{Hotkey::Slot::talk, "talk"},
    {Hotkey::Slot::captureNotes, "capture-notes"}, {Hotkey::Slot::pasteLast, "paste-last"}};
constexpr std::pair<ShortcutAction::Kind, const char*> kindWords[] = {{ShortcutAction::Kind::press, "press"},
    {ShortcutAction::Kind::release, "release"}, {ShortcutAction::Kind::toggle, "toggle"}};

// A space keeps the item from ever parsing as a link.
const QString requestPrefix = QStringLiteral("mirvane-shortcut ");

// The match is exact and case-sensitive: "talk" is found, "Talk" is not.
template <typename Value, size_t N>
std::optional<Value> lookUp(const std::pair<Value, const char*> (&words)[N], const QString& word)
{
    for (const auto& [value, text] : words) {
        if (word == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

template <typename Value, size_t N> QString wordOf(const std::pair<Value, const char*> (&words)[N], Value value)
{
    for (const auto& [candidate, text] : words) {
        if (candidate == value)
            return QString::fromLatin1(text);
    }
    // A value without a table row becomes an empty word, which lookUp() would then refuse.
    return {};
}

} // namespace

std::optional<ShortcutAction> ShortcutAction::fromArguments(const QStringList& words)
{
    if (words.size() != 2)
        return std::nullopt;
    const std::optional<Hotkey::Slot> slot = lookUp(slotWords, words[0]);
    const std::optional<Kind> kind = lookUp(kindWords, words[1]);
    if (!slot || !kind)
        return std::nullopt;
    return ShortcutAction {*slot, *kind};
}

QString ShortcutAction::requestItem() const
{
    return requestPrefix + wordOf(slotWords, slot) + QLatin1Char(' ') + wordOf(kindWords, kind);
}

std::optional<ShortcutAction> ShortcutAction::fromRequestItem(const QString& item)
{
    if (!item.startsWith(requestPrefix))
        return std::nullopt;
    // split() keeps empty parts, so a doubled or trailing space makes three words and the item is
    // refused.
    return fromArguments(item.mid(requestPrefix.size()).split(QLatin1Char(' ')));
}

QString ShortcutAction::commandLine(const QString& program) const
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(program, QLatin1String(command), wordOf(slotWords, slot), wordOf(kindWords, kind));
}

QString ShortcutAction::usage()
{
    return QStringLiteral("mirvane shortcut talk|capture-notes|paste-last press|release|toggle");
}
