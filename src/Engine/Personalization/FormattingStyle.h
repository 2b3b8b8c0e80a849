#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The writing style every formatter applies to a transcript. Its JSON form is stored in the
// user defaults (default style, profiles) and sent to the cloud formatter.
struct FormattingStyle
{
    // NOTE: the raw values are the persisted form; they equal the case names.
    enum class Tone { verbatim, professional, casual };
    enum class Capitalization { sentence, lowercase, asSpoken };
    enum class Punctuation { full, minimal };
    enum class Paragraphs { singleBlock, natural };

    Tone tone = Tone::verbatim;
    Capitalization capitalization = Capitalization::sentence;
    Punctuation punctuation = Punctuation::full;
    bool keepEmoji = true;
    bool removeFillers = true;
    bool codeMode = false;
    bool spokenCommands = false;
    Paragraphs paragraphs = Paragraphs::singleBlock;
    bool detectLists = false;
    bool numbersAsDigits = false;
    bool spokenSymbols = false;
    QString customExample;

    bool operator==(const FormattingStyle&) const = default;

    static const FormattingStyle& standard();

    // "Standard cleanup", or the style's differences joined by " · ".
    QString summary() const;

    // All twelve keys, in declaration order.
    QJsonObject toJson() const;
    // Missing or null keys take the default's value; a key of the wrong type or an unknown
    // enumeration value makes the whole style unreadable (absent).
    static std::optional<FormattingStyle> fromJson(const QJsonObject& object);
};

QString toString(FormattingStyle::Tone value);
QString toString(FormattingStyle::Capitalization value);
QString toString(FormattingStyle::Punctuation value);
QString toString(FormattingStyle::Paragraphs value);
std::optional<FormattingStyle::Tone> toneFromString(const QString& raw);
std::optional<FormattingStyle::Capitalization> capitalizationFromString(const QString& raw);
std::optional<FormattingStyle::Punctuation> punctuationFromString(const QString& raw);
std::optional<FormattingStyle::Paragraphs> paragraphsFromString(const QString& raw);
