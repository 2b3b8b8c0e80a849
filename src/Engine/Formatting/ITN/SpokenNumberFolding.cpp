/*
 * Splits a line at spaces into tokens, walks them left to right, and writes each span either as
 * one figure or in its original words, joined again with single spaces. foldMagnitudes gathers a
 * span of number words, asks libraryReadsWhole whether to leave it, and otherwise shortens it
 * until parseAmount accepts it. foldDigitRuns gathers digit elements into one string and has its
 * own exceptions. Both hand the line back untouched when none of their trigger words occurs. The
 * lookup tables are built on first use and only read afterwards, so calls share no changing state.
 */
#include "Engine/Formatting/ITN/SpokenNumberFolding.h"

#include "Engine/Formatting/WordPieces.h"
#include "Platform/Foundation/Regex.h"
#include "Platform/Foundation/Text.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace SpokenNumberFolding {

namespace {

const QHash<QString, int64_t>& units()
{
    static const QHash<QString, int64_t> table {{"zero", 0}, {"one", 1}, {"two", 2}, {"three", 3}, {"four", 4},
        {"five", 5}, {"six", 6}, {"seven", 7}, {"eight", 8}, {"nine", 9}, {"ten", 10}, {"eleven", 11}, {"twelve", 12},
        {"thirteen", 13}, {"fourteen", 14}, {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18},
        {"nineteen", 19}};
    return table;
}

// A tens word adds to an amount just as a unit does, so "twenty" and "five" give 25. foldDigitRuns
// uses the same set to avoid tearing the last digit off such a pair.
const QHash<QString, int64_t>& tens()
{
    static const QHash<QString, int64_t> table {{"twenty", 20}, {"thirty", 30}, {"forty", 40}, {"fifty", 50},
        {"sixty", 60}, {"seventy", 70}, {"eighty", 80}, {"ninety", 90}};
    return table;
}

// The magnitudes folded here; the library's grammar stops at trillions.
const QHash<QString, int64_t>& magnitudes()
{
    static const QHash<QString, int64_t> table {{"thousand", 1000}, {"lakh", 100000}, {"lakhs", 100000},
        {"crore", 10000000}, {"crores", 10000000}, {"quadrillion", 1000000000000000}};
    return table;
}

// Larger magnitudes join an amount that a folding magnitude ends ("two million five hundred
// thousand"), so that it stays one figure; alone ("two million") the library writes them.
const QHash<QString, int64_t>& largeMagnitudes()
{
    static const QHash<QString, int64_t> table {
        {"million", 1000000}, {"billion", 1000000000}, {"trillion", 1000000000000}};
    return table;
}

// Looks in both magnitude tables, so parsing understands "million" although only a word from
// magnitudes() makes a span worth folding. "hundred" is not found here: it multiplies the running
// part instead of closing it.
std::optional<int64_t> magnitudeValue(const QString& word)
{
    if (auto m = magnitudes().find(word); m != magnitudes().end())
        return m.value();
    if (auto m = largeMagnitudes().find(word); m != largeMagnitudes().end())
        return m.value();
    return std::nullopt;
}

// The digits are text so that a run is built by appending, which keeps leading zeros: "zero four"
// becomes "04".
const QHash<QString, QString>& digitWords()
{
    static const QHash<QString, QString> table {{"zero", "0"}, {"one", "1"}, {"two", "2"}, {"three", "3"},
        {"four", "4"}, {"five", "5"}, {"six", "6"}, {"seven", "7"}, {"eight", "8"}, {"nine", "9"}};
    return table;
}

// These count as zero in digit runs only. units() does not hold them, so they cannot be part of an
// amount.
bool isSpokenZero(const QString& word)
{
    return word == QLatin1String("oh") || word == QLatin1String("o");
}

bool isDigitWord(const QString& word)
{
    return digitWords().contains(word) || isSpokenZero(word);
}

const QString kHundred = QStringLiteral("hundred");
const QString kPoint = QStringLiteral("point");
const QString kAnd = QStringLiteral("and");

// "and" is not a number word here. The span loop in foldMagnitudes admits it separately, so it can
// join the parts of an amount but not open one.
bool isNumberWord(const QString& word)
{
    return units().contains(word) || tens().contains(word) || magnitudeValue(word) || word == kHundred;
}

// The piece keeps the original text and punctuation for output; the other two fields serve
// comparison. Splitting the core at hyphens turns "Twenty-Five" into "twenty" and "five". An empty
// core gives an empty list, so check for that before taking its first or last word.
struct Token
{
    WordPiece piece;
    QString core; // lower case
    QStringList numberWords;
};

std::vector<Token> tokens(const QString& line)
{
    std::vector<Token> result;
    for (const QString& text : WordPieces::splitAtSpaces(line)) {
        Token token;
        token.piece = WordPieces::cut(text, Text::isAlphanumeric, Text::isAlphanumeric);
        token.core = token.piece.core.toLower();
        token.numberWords = token.core.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        result.push_back(std::move(token));
    }
    return result;
}

// Punctuation in the gap separates two tokens: in "five thousand, two hundred" the comma ends the
// first amount. Because folded spans are adjacent throughout, writing only the first token's
// leading and the last token's trailing punctuation loses nothing in between.
bool adjacent(const Token& before, const Token& after)
{
    return before.piece.trailing.isEmpty() && after.piece.leading.isEmpty();
}

// One foreign part disqualifies the whole token, as in "twenty-odd". Without the empty check, a
// token with no words would pass the loop.
bool allNumberWords(const Token& token)
{
    if (token.numberWords.isEmpty())
        return false;
    for (const QString& word : token.numberWords) {
        if (!isNumberWord(word))
            return false;
    }
    return true;
}

// True when an amount must not be cut just before this token, because the cut would part a number
// from its multiplier, as between "two" and "million".
bool continuesAmount(const Token& token)
{
    return !token.numberWords.isEmpty()
        && (magnitudeValue(token.numberWords.first()) || token.numberWords.first() == kHundred);
}

// Here `current` collects the part before the next magnitude and `total` the finished parts. "two
// million five hundred thousand" puts 2,000,000 in total, builds 500 in current, multiplies it by
// 1000 and ends at 2,500,000. An unknown word, misordered magnitudes, overflow or the lack of any
// number word gives nullopt, and foldMagnitudes then tries a shorter span.
std::optional<int64_t> parseAmount(const QStringList& words)
{
    int64_t total = 0;
    int64_t current = 0;
    int64_t previousMagnitude = INT64_MAX;
    bool sawNumber = false;
    for (const QString& word : words) {
        if (auto unit = units().find(word); unit != units().end()) {
            if (__builtin_add_overflow(current, unit.value(), &current))
                return std::nullopt;
            sawNumber = true;
        } else if (auto ten = tens().find(word); ten != tens().end()) {
            if (__builtin_add_overflow(current, ten.value(), &current))
                return std::nullopt;
            sawNumber = true;
        } else if (word == kHundred) {
            // A bare "hundred" counts as 100, hence the floor of 1; "twenty five hundred" is 25 ×
            // 100 = 2500.
            if (__builtin_mul_overflow(current > 1 ? current : 1, int64_t(100), &current))
                return std::nullopt;
            sawNumber = true;
        } else if (const std::optional<int64_t> magnitude = magnitudeValue(word)) {
            const int64_t m = *magnitude;
            // Magnitudes must strictly fall, and the INT64_MAX start lets the first one through.
            // "five thousand two million" fails at "million", so two amounts said in a row are not
            // added up.
            if (m >= previousMagnitude)
                return std::nullopt;
            int64_t part = m;
            // The checked builtins report overflow instead of wrapping. "one hundred hundred
            // quadrillion" is 10,000 × 10^15, beyond the 64-bit limit of about 9.2 × 10^18, and is
            // refused.
            if (current != 0 && __builtin_mul_overflow(current, m, &part))
                return std::nullopt;
            if (__builtin_add_overflow(total, part, &total))
                return std::nullopt;
            current = 0;
            previousMagnitude = m;
            sawNumber = true;
        } else if (word != kAnd) {
            return std::nullopt;
        }
    }
    int64_t amount = 0;
    // Words after the last magnitude are still in current, like the 25 of "two thousand twenty
    // five". The flag keeps a list of nothing but "and" from reading as 0, while a spoken "zero"
    // is a valid 0.
    if (!sawNumber || __builtin_add_overflow(total, current, &amount))
        return std::nullopt;
    return amount;
}

// Figures under 10,000 stay ungrouped (ports and years live there), amounts of money too.
QString grouped(int64_t value)
{
    const QString digits = QString::number(value);
    if (value < 10000)
        return digits;
    QString result;
    const int length = int(digits.size());
    for (int k = 0; k < length; ++k) {
        // A comma goes where the digits still to come are a multiple of three: in 1234567 at k = 1
        // (six left) and k = 4 (three left), giving "1,234,567". Without k > 0, six digits would
        // open with a comma.
        if (k > 0 && (length - k) % 3 == 0)
            result += QLatin1Char(',');
        result += digits.at(k);
    }
    return result;
}

// "twenty five thousand one hundred eleventh" is one ordinal, which the library writes whole.
bool isOrdinalWord(const Token& token)
{
    static const QStringList ordinals {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth",
        "ninth", "tenth", "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth",
        "eighteenth", "nineteenth", "twentieth", "thirtieth", "fortieth", "fiftieth", "sixtieth", "seventieth",
        "eightieth", "ninetieth", "hundredth", "thousandth"};
    // The last hyphen part decides, so "twenty-first" is an ordinal.
    return !token.numberWords.isEmpty() && ordinals.contains(token.numberWords.last());
}

// The first word of a unit of measure the library writes after a number ("square", "kilo watt").
bool beginsUnit(const QString& word)
{
    static const QStringList stems {"kilo", "mega", "giga", "tera", "peta", "milli", "centi", "deci", "micro", "nano",
        "square", "cubic", "meter", "metre", "gram", "liter", "litre", "watt", "volt", "hertz", "byte", "mile", "feet",
        "foot", "inch", "yard", "ounce", "gallon", "degree", "hectare", "horsepower", "kelvin", "celsius",
        "fahrenheit"};
    // Matching the start of the word lets "kilo" cover "kilometers" and "kilowatt", and plurals
    // need no entries.
    return std::any_of(stems.begin(), stems.end(), [&](const QString& stem) { return word.startsWith(stem); });
}

bool isMonth(const QString& word)
{
    static const QStringList months {"january", "february", "march", "april", "may", "june", "july", "august",
        "september", "october", "november", "december"};
    return months.contains(word);
}

// Tokens first…last make an amount that is part of a longer reading the library writes whole
// from the words: an ordinal ("… one hundred eleventh"), a decimal ("… five point eight"), a
// measure ("… square kilometers"), a year after a month, a negative number. Amounts in lakh,
// crore or quadrillion, which the library does not write as one figure, are always folded here.
bool libraryReadsWhole(size_t first, size_t last, const std::vector<Token>& tokens)
{
    // This test has to come before the others so that they cannot hold such an amount back: "minus
    // five lakh" still becomes "minus 500,000".
    for (size_t k = first; k <= last; ++k) {
        for (const QString& word : tokens[k].numberWords) {
            if (word.startsWith(QLatin1String("lakh")) || word.startsWith(QLatin1String("crore"))
                || word == QLatin1String("quadrillion"))
                return false;
        }
    }
    // "july two thousand twenty" is left alone, but in "july, two thousand people" the comma
    // breaks the link and the amount is folded.
    if (first > 0 && adjacent(tokens[first - 1], tokens[first])) {
        const QString& before = tokens[first - 1].core;
        if (isMonth(before) || before == QLatin1String("minus") || before == QLatin1String("negative"))
            return true;
    }
    if (last + 1 >= tokens.size() || !adjacent(tokens[last], tokens[last + 1]))
        return false;
    const Token& after = tokens[last + 1];
    return isOrdinalWord(after) || after.core == kPoint || beginsUnit(after.core);
}

// A magnitude cannot open an amount, so "a thousand" stays in words.
bool canStartAmount(const Token& token)
{
    if (token.core == kAnd || !allNumberWords(token))
        return false;
    const QString& first = token.numberWords.first();
    return units().contains(first) || tens().contains(first) || first == kHundred;
}

// The written symbol of a currency word that follows an amount.
QString currencySymbol(const QString& word)
{
    static const QHash<QString, QString> table {{"dollar", "$"}, {"dollars", "$"}, {"pound", "£"}, {"pounds", "£"},
        {"euro", "€"}, {"euros", "€"}, {"yen", "¥"}};
    return table.value(word);
}

// Rupees keep their word after the figure: "55,000 rupees".
bool isWrittenOutCurrency(const QString& word)
{
    return word == QLatin1String("rupee") || word == QLatin1String("rupees");
}

bool isSubunit(const QString& word)
{
    return word == QLatin1String("cents") || word == QLatin1String("cent") || word == QLatin1String("pence")
        || word == QLatin1String("paise");
}

// "… dollars and twenty cents": the two-digit subunit after a currency word at `currency`,
// and the index of its last token.
std::optional<std::pair<QString, size_t>> subunitAfter(size_t currency, const std::vector<Token>& tokens)
{
    size_t k = currency + 1;
    if (k < tokens.size() && tokens[k].core == kAnd && adjacent(tokens[k - 1], tokens[k]))
        ++k;
    QStringList words;
    size_t end = k;
    // Two tokens are enough for "twenty five"; punctuation or another word ends the loop sooner.
    while (end < tokens.size() && end - k < 2 && adjacent(tokens[end - 1], tokens[end]) && allNumberWords(tokens[end])
        && tokens[end].core != kAnd) {
        words << tokens[end].numberWords;
        ++end;
    }
    // The subunit word must follow directly. In "five thousand dollars and twenty people" nothing
    // is attached, and the amount ends at the currency word.
    if (words.isEmpty() || end >= tokens.size() || !adjacent(tokens[end - 1], tokens[end])
        || !isSubunit(tokens[end].core) || words.contains(kHundred))
        return std::nullopt;
    const std::optional<int64_t> value = parseAmount(words);
    if (!value || *value >= 100)
        return std::nullopt;
    // The padding keeps the decimals right: five cents must be "05", since "5" would read as
    // fifty.
    return std::pair {QString::number(*value).rightJustified(2, QLatin1Char('0')), end};
}

bool touchesDecimalPoint(size_t end, const std::vector<Token>& tokens)
{
    return end + 1 < tokens.size() && tokens[end + 1].core == kPoint && tokens[end + 1].piece.leading.isEmpty()
        && tokens[end].piece.trailing.isEmpty();
}

// The two sizes differ: "triple five" is three digits from two tokens. Callers advance by the
// token count, not by the length of the digits.
struct DigitElement
{
    QString digits;
    size_t tokens;
};

// One element of a spoken digit string at `k`: a digit word, a spoken zero, or "double" or
// "triple" before one ("double oh" is "00").
std::optional<DigitElement> digitElement(size_t k, const std::vector<Token>& tokens)
{
    const QString& core = tokens[k].core;
    if (core.contains(QLatin1Char('-')))
        return std::nullopt;
    if (isDigitWord(core))
        return DigitElement {isSpokenZero(core) ? QStringLiteral("0") : digitWords().value(core), 1};
    const int repeats = core == QLatin1String("double") ? 2 : core == QLatin1String("triple") ? 3 : 0;
    if (repeats == 0 || k + 1 >= tokens.size() || !adjacent(tokens[k], tokens[k + 1]))
        return std::nullopt;
    // Requiring a single token refuses nesting: in "double double five" the inner element already
    // spans two.
    const std::optional<DigitElement> digit = digitElement(k + 1, tokens);
    if (!digit || digit->tokens != 1)
        return std::nullopt;
    return DigitElement {digit->digits.repeated(repeats), 2};
}

} // namespace

bool isUnitWord(const QString& word)
{
    return units().contains(word);
}

bool isTensWord(const QString& word)
{
    return tens().contains(word);
}

QString foldMagnitudes(const QString& line)
{
    const std::vector<Token> all = tokens(line);
    const bool hasMagnitude
        = std::any_of(all.begin(), all.end(), [](const Token& t) { return magnitudes().contains(t.core); });
    if (!hasMagnitude)
        return line;

    QStringList output;
    size_t i = 0;
    while (i < all.size()) {
        // After "point" the words are the decimal's digits: "one point five eight thousand".
        if (all[i].core == kPoint) {
            // Otherwise "five eight thousand" in that example would be parsed as an amount of its
            // own, 13 × 1000.
            output << all[i].piece.text;
            for (++i; i < all.size() && adjacent(all[i - 1], all[i]) && isDigitWord(all[i].core); ++i)
                output << all[i].piece.text;
            continue;
        }
        if (!canStartAmount(all[i])) {
            output << all[i].piece.text;
            ++i;
            continue;
        }
        size_t last = i;
        // Takes as many number words and "and"s as follow without punctuation, up to 24 tokens,
        // which also bounds the retries below.
        for (size_t next = i + 1; next < all.size() && next - i <= 23; ++next) {
            if (!all[last].piece.trailing.isEmpty() || !all[next].piece.leading.isEmpty())
                break;
            if (all[next].core != kAnd && !allNumberWords(all[next]))
                break;
            last = next;
        }
        while (last > i && all[last].core == kAnd)
            --last;
        // The span is passed over as a whole. Moving on by one token would let its tail start an
        // amount and be folded after all.
        if (libraryReadsWhole(i, last, all)) {
            for (size_t k = i; k <= last; ++k)
                output << all[k].piece.text;
            i = last + 1;
            continue;
        }

        bool folded = false;
        // Tries the longest span first, then drops one token at a time. Comparing before
        // decrementing ends the loop at i without using a wrapped unsigned index.
        for (size_t end = last + 1; end-- > i;) {
            // An amount never ends on "and": "fifty thousand and sixty thousand" is two.
            if (all[end].core == kAnd)
                continue;
            // For "five thousand two million" this skips the cut after "two", so "five thousand"
            // is folded and "two million" stays together.
            if (end < last && continuesAmount(all[end + 1]))
                continue;
            QStringList words;
            for (size_t k = i; k <= end; ++k)
                words << (all[k].core == kAnd ? QStringList {kAnd} : all[k].numberWords);
            if (std::none_of(words.begin(), words.end(), [](const QString& w) { return magnitudes().contains(w); }))
                continue;
            const std::optional<int64_t> value = parseAmount(words);
            if (!value)
                continue;
            size_t consumed = end;
            QString figure = grouped(*value);
            const bool currencyFollows = end + 1 < all.size() && adjacent(all[end], all[end + 1]);
            const QString symbol = currencyFollows ? currencySymbol(all[end + 1].core) : QString();
            // "sixty thousand dollars and five cents" becomes "$60,000.05". `consumed` moves to
            // the last token used, whose trailing punctuation is kept and after which the walk
            // resumes.
            if (!symbol.isEmpty() || (currencyFollows && isWrittenOutCurrency(all[end + 1].core))) {
                consumed = end + 1;
                const QString currencyWord = all[consumed].core;
                if (const auto subunit = subunitAfter(consumed, all)) {
                    figure += QLatin1Char('.') + subunit->first;
                    consumed = subunit->second;
                }
                figure = symbol.isEmpty() ? figure + QLatin1Char(' ') + currencyWord : symbol + figure;
            }
            output << all[i].piece.leading + figure + all[consumed].piece.trailing;
            i = consumed + 1;
            folded = true;
            break;
        }
        if (!folded) {
            // Only the first token is given up, because an amount may start later: "five million
            // two million three thousand" fails as a whole, but from the second "two" it folds to
            // "2,003,000".
            output << all[i].piece.text;
            ++i;
        }
    }
    return output.join(QLatin1Char(' '));
}

QString foldDigitRuns(const QString& line)
{
    const std::vector<Token> all = tokens(line);
    const bool hasDigit
        = std::any_of(all.begin(), all.end(), [](const Token& t) { return digitWords().contains(t.core); });
    if (!hasDigit)
        return line;

    QStringList output;
    size_t i = 0;
    while (i < all.size()) {
        // The digits after "point" are the decimal's, all of them the library's.
        if (all[i].core == kPoint) {
            output << all[i].piece.text;
            for (++i; i < all.size() && adjacent(all[i - 1], all[i]) && isDigitWord(all[i].core); ++i)
                output << all[i].piece.text;
            continue;
        }
        // "forty four" is one number, even when digits follow it.
        const bool endsTens = i > 0 && adjacent(all[i - 1], all[i]) && isTensWord(all[i - 1].core);
        // In "forty four five six" the "four" is passed over, and "five", which no longer follows
        // a tens word, starts the run "56".
        std::optional<DigitElement> element = endsTens ? std::nullopt : digitElement(i, all);
        if (!element) {
            output << all[i].piece.text;
            ++i;
            continue;
        }
        QString digits = element->digits;
        size_t end = i + element->tokens - 1;
        // Punctuation ends a run. "five double oh seven" collects "5", "00" and "7" into "5007".
        while (end + 1 < all.size() && adjacent(all[end], all[end + 1])) {
            const std::optional<DigitElement> next = digitElement(end + 1, all);
            if (!next)
                break;
            digits += next->digits;
            end += next->tokens;
        }
        // A run may open with "oh" or "double" only when it is plainly a digit string.
        if (!digitWords().contains(all[i].core) && digits.size() < 4) {
            // "double oh seven" has three digits and stays in words; "double oh seven five" has
            // four and becomes "0075". Only the first token is passed on, so a run may still begin
            // at the next one.
            output << all[i].piece.text;
            ++i;
            continue;
        }
        const size_t count = end - i + 1;
        // A lone digit, a three-token run like "seven oh five" and the whole part of a decimal
        // stay in words. Testing the count first also keeps i + 1 within the run.
        const bool leftToLibrary
            = digits.size() == 1 || (count == 3 && isSpokenZero(all[i + 1].core)) || touchesDecimalPoint(end, all);
        if (leftToLibrary) {
            for (size_t k = i; k <= end; ++k)
                output << all[k].piece.text;
        } else {
            output << all[i].piece.leading + digits + all[end].piece.trailing;
        }
        i = end + 1;
    }
    // Three digit groups said with pauses are a telephone number: "555, 867, 5309".
    static const Regex telephone(QStringLiteral("(?<![\\d,.])(\\d{3}), (\\d{3}), (\\d{4})(?!\\d|, \\d)"));
    // This works on the joined line because each group was a run of its own whose comma was kept;
    // the example becomes "555-867-5309". The lookarounds leave longer lists of figures alone.
    return telephone.replaceAllTemplate(output.join(QLatin1Char(' ')), QStringLiteral("$1-$2-$3"));
}

} // namespace SpokenNumberFolding
