/*
 * Converts a formatting style to and from JSON and describes it in one short line. Each enum has
 * one table of values and stored texts that serves both directions, name() for writing and parse()
 * for reading. fromJson() starts from a default style and passes each key through readKey() with a
 * reader for its type, so absent keys keep their defaults while one malformed key rejects the
 * whole style.
 */
#include "Engine/Personalization/FormattingStyle.h"

#include <QJsonValue>
#include <QStringList>

#include <array>
#include <utility>

namespace {

// The search is exact and case-sensitive: "asSpoken" is found, "asspoken" is not. N is deduced, so
// tables of different lengths share this function.
template <typename Enum, size_t N>
std::optional<Enum> parse(const std::array<std::pair<Enum, const char*>, N>& table, const QString& raw)
{
    for (const auto& [value, name] : table) {
        if (raw == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

// A value without a table row gives a null string, which parse() does not turn back into that
// value, so each new enum value needs its row.
template <typename Enum, size_t N> QString name(const std::array<std::pair<Enum, const char*>, N>& table, Enum value)
{
    for (const auto& [candidate, text] : table) {
        if (candidate == value)
            return QString::fromLatin1(text);
    }
    return {};
}

using S = FormattingStyle;
// The texts in these tables are the stored form: after changing one, a saved style that holds the
// old text fails in fromJson().
constexpr std::array<std::pair<S::Tone, const char*>, 3> tones {
    {{S::Tone::verbatim, "verbatim"}, {S::Tone::professional, "professional"}, {S::Tone::casual, "casual"}}};
constexpr std::array<std::pair<S::Capitalization, const char*>, 3> capitalizations {{
    {S::Capitalization::sentence, "sentence"},
    {S::Capitalization::lowercase, "lowercase"},
    {S::Capitalization::asSpoken, "asSpoken"},
}};
constexpr std::array<std::pair<S::Punctuation, const char*>, 2> punctuations {
    {{S::Punctuation::full, "full"}, {S::Punctuation::minimal, "minimal"}}};
constexpr std::array<std::pair<S::Paragraphs, const char*>, 2> paragraphings {
    {{S::Paragraphs::singleBlock, "singleBlock"}, {S::Paragraphs::natural, "natural"}}};

// Reads one key: missing or null keeps the default; false when present with the wrong shape.
template <typename T, typename Parse>
bool readKey(const QJsonObject& object, const char* key, T& field, Parse parseValue)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    // The absent result stands both for a wrong JSON type and for an unknown text; the field is
    // then left as it was.
    const std::optional<T> parsed = parseValue(value);
    if (!parsed)
        return false;
    field = *parsed;
    return true;
}

// The returned lambda refers to the table instead of copying it, so the table has to outlive the
// lambda, as the namespace-scope tables above do.
template <typename Enum, size_t N> auto enumReader(const std::array<std::pair<Enum, const char*>, N>& table)
{
    return [&table](const QJsonValue& value) -> std::optional<Enum> {
        if (!value.isString())
            return std::nullopt;
        return parse(table, value.toString());
    };
}

std::optional<bool> readBool(const QJsonValue& value)
{
    // The type is checked first because QJsonValue::toBool() would quietly turn 1 or "true" into
    // false.
    return value.isBool() ? std::optional<bool>(value.toBool()) : std::nullopt;
}

std::optional<QString> readString(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

} // namespace

QString toString(FormattingStyle::Tone value)
{
    return name(tones, value);
}
QString toString(FormattingStyle::Capitalization value)
{
    return name(capitalizations, value);
}
QString toString(FormattingStyle::Punctuation value)
{
    return name(punctuations, value);
}
QString toString(FormattingStyle::Paragraphs value)
{
    return name(paragraphings, value);
}
std::optional<FormattingStyle::Tone> toneFromString(const QString& raw)
{
    return parse(tones, raw);
}
std::optional<FormattingStyle::Capitalization> capitalizationFromString(const QString& raw)
{
    return parse(capitalizations, raw);
}
std::optional<FormattingStyle::Punctuation> punctuationFromString(const QString& raw)
{
    return parse(punctuations, raw);
}
std::optional<FormattingStyle::Paragraphs> paragraphsFromString(const QString& raw)
{
    return parse(paragraphings, raw);
}

// Holds the member defaults; fromJson() on an empty object gives an equal style.
const FormattingStyle& FormattingStyle::standard()
{
    static const FormattingStyle style;
    return style;
}

QString FormattingStyle::summary() const
{
    QStringList pieces;
    if (capitalization != Capitalization::sentence)
        pieces << (capitalization == Capitalization::asSpoken ? QStringLiteral("As spoken")
                                                              : QStringLiteral("lowercase"));
    if (punctuation != Punctuation::full)
        pieces << QStringLiteral("minimal punctuation");
    // One piece covers both flags when both are on; spokenSymbols without numbersAsDigits adds no
    // piece.
    if (numbersAsDigits)
        pieces << (spokenSymbols ? QStringLiteral("digits & symbols") : QStringLiteral("digits"));
    if (spokenCommands)
        pieces << QStringLiteral("\u201cnew line\u201d commands");
    if (codeMode)
        pieces << QStringLiteral("code mode");
    // Tone, emoji, fillers, paragraphs, lists and the custom example are not looked at, so a style
    // that differs only in those also reads "Standard cleanup". The catalog's prompt recipe gives
    // "digits".
    return pieces.isEmpty() ? QStringLiteral("Standard cleanup") : pieces.join(QStringLiteral(" \u00b7 "));
}

// Each key is written even when it holds the default, so a saved style does not shift if a default
// is changed later.
QJsonObject FormattingStyle::toJson() const
{
    return QJsonObject {
        {QStringLiteral("tone"), toString(tone)},
        {QStringLiteral("capitalization"), toString(capitalization)},
        {QStringLiteral("punctuation"), toString(punctuation)},
        {QStringLiteral("keepEmoji"), keepEmoji},
        {QStringLiteral("removeFillers"), removeFillers},
        {QStringLiteral("codeMode"), codeMode},
        {QStringLiteral("spokenCommands"), spokenCommands},
        {QStringLiteral("paragraphs"), toString(paragraphs)},
        {QStringLiteral("detectLists"), detectLists},
        {QStringLiteral("numbersAsDigits"), numbersAsDigits},
        {QStringLiteral("spokenSymbols"), spokenSymbols},
        {QStringLiteral("customExample"), customExample},
    };
}

std::optional<FormattingStyle> FormattingStyle::fromJson(const QJsonObject& object)
{
    FormattingStyle style;
    // The chain stops at the first key that fails, leaving a half-filled style that is dropped
    // below. {"tone": "casual"} gives the defaults with a casual tone; {"tone": "loud"} gives
    // nothing.
    const bool ok = readKey(object, "tone", style.tone, enumReader(tones))
        && readKey(object, "capitalization", style.capitalization, enumReader(capitalizations))
        && readKey(object, "punctuation", style.punctuation, enumReader(punctuations))
        && readKey(object, "keepEmoji", style.keepEmoji, readBool)
        && readKey(object, "removeFillers", style.removeFillers, readBool)
        && readKey(object, "codeMode", style.codeMode, readBool)
        && readKey(object, "spokenCommands", style.spokenCommands, readBool)
        && readKey(object, "paragraphs", style.paragraphs, enumReader(paragraphings))
        && readKey(object, "detectLists", style.detectLists, readBool)
        && readKey(object, "numbersAsDigits", style.numbersAsDigits, readBool)
        && readKey(object, "spokenSymbols", style.spokenSymbols, readBool)
        && readKey(object, "customExample", style.customExample, readString);
    if (!ok)
        return std::nullopt;
    return style;
}
