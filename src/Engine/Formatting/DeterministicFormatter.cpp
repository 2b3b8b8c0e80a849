/*
 * Rewrites dictated text through a fixed series of patterns and character passes, most of them
 * switched by the style. clean takes out layout commands and fillers, folds addresses and numbers,
 * drops emoji, then repairs the spacing these steps leave. Letter case and the final period come
 * last, because they depend on where the finished sentences start and end. The compiled patterns
 * are the only state shared between calls.
 */
#include "Engine/Formatting/DeterministicFormatter.h"

#include "Engine/Formatting/ITN/InverseTextNormalizer.h"
#include "Engine/Formatting/SpokenEmailFolder.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

namespace DeterministicFormatter {

namespace {

struct Patterns
{
    // The comma before the command and the mark after it go too: "Hello, new paragraph. Next"
    // becomes "Hello", two line feeds and "Next". A period before the command stays, as it ends
    // the sentence.
    Regex newParagraph {QStringLiteral(R"re((?i)[,;]?\s*\bnew paragraph\b[,.;:]?\s*)re")};
    Regex newLine {QStringLiteral(R"re((?i)[,;]?\s*\bnew line\b[,.;:]?\s*)re")};
    // A run of filler sounds that is a whole sentence (after the start, a line feed or a
    // sentence end). The atomic group and the look-arounds keep long runs of "mm"-like
    // pieces linear.
    Regex fillerSentence {QStringLiteral(
        R"re((?i)(?<=^|\n|[.!?…]\s)(?>(?<![-./@_\p{L}\p{N}'’"“”])(?:[uh]*m+(?:h+m+)?[- ]?hu[hm]|u+h[- ]?huh|u+h[- ]?uh|m+[- ]?h+m+|m+[- ]m+|h+m+|u+m+|uhm|u+h+|erm+|(?<![\p{N}][ \t])m{2,})(?![-/@_\p{L}\p{N}'’"“”])(?!\.[\p{L}\p{N}])(?:[,\s]+(?<![-./@_\p{L}\p{N}'’"“”])(?:[uh]*m+(?:h+m+)?[- ]?hu[hm]|u+h[- ]?huh|u+h[- ]?uh|m+[- ]?h+m+|m+[- ]m+|h+m+|u+m+|uhm|u+h+|erm+|(?<![\p{N}][ \t])m{2,})(?![-/@_\p{L}\p{N}'’"“”])(?!\.[\p{L}\p{N}]))*)[,\s]*(?:[.!?…]+|$)[ \t]*\n?)re")};
    // One filler sound anywhere else, with a comma just before and one just after it.
    Regex filler {QStringLiteral(
        R"re((?i)(?:,[ \t]*)?(?<![-./@_\p{L}\p{N}'’"“”])(?:[uh]*m+(?:h+m+)?[- ]?hu[hm]|u+h[- ]?huh|u+h[- ]?uh|m+[- ]?h+m+|m+[- ]m+|h+m+|u+m+|uhm|u+h+|erm+|(?<![\p{N}][ \t])m{2,})(?![-/@_\p{L}\p{N}'’"“”])(?!\.[\p{L}\p{N}]),?)re")};
    Regex blankBeforePunctuation {QStringLiteral(R"re([ \t]+([,.;:!?]))re")};
    Regex doubledComma {QStringLiteral(R"re(,\s*,)re")};
    Regex blankAtLineEnd {QStringLiteral(R"re([ \t]+\n)re")};
    Regex blankRun {QStringLiteral(R"re([ \t]{2,})re")};
    Regex indentation {QStringLiteral(R"re(\n[ \t]+)re")};
    Regex leadingPunctuation {QStringLiteral(R"re(^[,.;:]+\s*)re")};
};

const Patterns& patterns()
{
    // Built on the first call; the language makes this initialization safe when several threads
    // arrive at once.
    static const Patterns compiled;
    return compiled;
}

// Works on code points, since many emoji take two UTF-16 units. Blanks after a dropped emoji are
// kept only if the result doesn't already end in one, so an emoji with a space on both sides
// leaves a single space.
QString stripEmoji(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool dropped = false;
    auto endsWithBlank = [&result] {
        return !result.isEmpty() && (result.back() == QLatin1Char(' ') || result.back() == QLatin1Char('\t'));
    };
    for (const char32_t c : text.toUcs4()) {
        // Joiners, variation selectors and skin tones go by themselves, so no invisible rest of a
        // combined emoji stays. The limit on the last test spares digits and "#", which Unicode
        // also lists as emoji.
        const bool drop = c == 0x200D || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || Text::isEmojiPresentation(c)
            || (c >= 0x1F000 && Text::isEmoji(c));
        if (drop) {
            dropped = true;
            continue;
        }
        if (dropped && (c == ' ' || c == '\t')) {
            if (!endsWithBlank())
                result += QChar(c);
            continue;
        }
        result += QString::fromUcs4(&c, 1);
        dropped = false;
    }
    return result;
}

// A sentence mark alone doesn't ask for a capital; whitespace has to follow, with closing quotes
// or brackets allowed between. So "example.com" keeps its "c", while "Done.) next" becomes "Done.)
// Next".
QString capitalizeSentenceStarts(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool capitalizeNext = true;
    bool afterTerminator = false;
    for (const QString& character : Text::graphemes(text)) {
        const char32_t first = character.toUcs4().value(0);
        // Punctuation counts only as a character of its own, not with a combining mark on it.
        const char32_t mark = character.size() == 1 ? first : 0;
        const bool whitespace = Text::isWhitespaceOrNewline(first);
        if (afterTerminator) {
            if (whitespace) {
                afterTerminator = false;
                capitalizeNext = true;
            } else if (!Text::isClosingQuoteOrBracket(mark)) {
                afterTerminator = false;
            }
        }
        if (capitalizeNext && Text::isLetter(first)) {
            result += Text::uppercased(character);
            capitalizeNext = false;
            continue;
        }
        result += character;
        // Whitespace and opening quotes leave a pending capital waiting, but a digit uses it up:
        // "3 apples" stays as it is.
        if (Text::isSentenceEnd(mark))
            afterTerminator = true;
        else if (Text::isLineBreak(first))
            capitalizeNext = true;
        else if (!(whitespace || Text::isOpeningQuoteOrBracket(mark)))
            capitalizeNext = false;
    }
    return result;
}

} // namespace

QString clean(
    const QString& input, const FormattingStyle& style, const QStringList& savedAddresses, bool preservingLayout)
{
    const Patterns& p = patterns();
    QString text = input;

    // Commands go before fillers, so a filler right after one stands at a line start and can match
    // as a whole sentence.
    if (style.spokenCommands) {
        text = p.newParagraph.replaceAll(text, QStringLiteral("\n\n"));
        text = p.newLine.replaceAll(text, QStringLiteral("\n"));
    }
    if (style.removeFillers) {
        // Whole sentences go first, to take their end mark along: "Fine. Um. Next" becomes "Fine.
        // Next", where the single-filler pattern alone would leave a second period.
        text = p.fillerSentence.replaceAll(text, QString());
        text = p.filler.replaceAll(text, QString());
    }
    if (!preservingLayout) {
        // Addresses are folded before numbers, so the folder sees the number words of an address
        // as they were dictated.
        text = SpokenEmailFolder::apply(text, savedAddresses);
        if (style.numbersAsDigits)
            text = InverseTextNormalizer::apply(text, style.spokenSymbols);
    }
    if (!style.keepEmoji)
        text = stripEmoji(text);

    // Blanks are closed up before commas are merged: "yes , ," becomes "yes,," and then "yes,".
    text = p.blankBeforePunctuation.replaceAllTemplate(text, QStringLiteral("$1"));
    text = p.doubledComma.replaceAll(text, QStringLiteral(","));
    text = p.blankAtLineEnd.replaceAll(text, QStringLiteral("\n"));
    if (!preservingLayout) {
        text = p.blankRun.replaceAll(text, QStringLiteral(" "));
        text = p.indentation.replaceAll(text, QStringLiteral("\n"));
    }
    // Must come before capitalization, where a leading comma would use up the capital meant for
    // the first word.
    text = p.leadingPunctuation.replaceAll(text, QString());
    text = Text::trimmedWhitespaceAndNewlines(text);

    switch (style.capitalization) {
    case FormattingStyle::Capitalization::sentence:
        // Code mode switches off only sentence capitals; the lowercase setting still applies to
        // it.
        if (!style.codeMode)
            text = capitalizeSentenceStarts(text);
        break;
    case FormattingStyle::Capitalization::lowercase:
        text = Text::lowercased(text);
        break;
    case FormattingStyle::Capitalization::asSpoken:
        break;
    }
    if (style.punctuation == FormattingStyle::Punctuation::minimal && text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace DeterministicFormatter
