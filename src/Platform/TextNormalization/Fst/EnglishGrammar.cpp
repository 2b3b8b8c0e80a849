#include "Platform/TextNormalization/Fst/EnglishGrammar.h"

#include "Platform/TextNormalization/Fst/FstBuilder.h"

#include <fst/arcsort.h>
#include <fst/invert.h>

#include <string>

namespace itn {

namespace {

const char* const kUnits[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
const char* const kTeens[]
    = {"ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kTens[] = {"twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const kUnitOrdinals[]
    = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth", "ninth"};
const char* const kTeenOrdinals[] = {"tenth", "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth",
    "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
const char* const kTensOrdinals[]
    = {"twentieth", "thirtieth", "fortieth", "fiftieth", "sixtieth", "seventieth", "eightieth", "ninetieth"};

std::string ordinalSuffix(int value)
{
    if (value % 100 >= 11 && value % 100 <= 13)
        return "th";
    switch (value % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

// Less likely spellings of the same reading cost a little, so that verbalizing picks the
// plain one ("one hundred", not "a hundred and").
constexpr float kVariant = 0.1f;

class Grammars
{
public:
    explicit Grammars(Vocabulary& vocabulary)
        : b(vocabulary)
    {
        buildNumbers();
        m_cardinal = compact(unite({b.cross("zero", "0"), belowMillion, millions(), billions()}));
        Fst integer = unite({m_cardinal, concat({digitWord(), plus(digitWord())})});
        m_decimal = compact(concat({optional(integer), b.cross("point", "."), plus(digitWord())}));
    }

    const Fst& cardinal() const { return m_cardinal; }
    const Fst& decimal() const { return m_decimal; }

    Fst ordinal() const
    {
        Fst ordinalTail = unite({concat({b.insert("0"), ordinal1}), ordinal2});
        Fst hundreds = unite({concat({hundredLead, b.remove("hundred"), optional(andWord()), ordinalTail}),
            concat({hundredLead, b.cross("hundredth", "00th")})});
        Fst thousandTail = unite({hundreds, concat({b.insert("0"), ordinal2}), concat({b.insert("00"), ordinal1})});
        Fst thousands = unite({concat({unite({n3, a()}), b.remove("thousand"), optional(andWord()), thousandTail}),
            concat({unite({n3, a()}), b.cross("thousandth", "000th")})});
        return unite({ordinal1, ordinal2, hundreds, thousands});
    }

    Fst money() const
    {
        // Verbalizing "$5.50" should say cents, not "five point five zero".
        Fst amount = unite({cardinal(), concat({b.cross("", "", kVariant), decimal()})});
        Fst cents = concat(
            {unite({concat({b.insert("0"), d1}), d2}), unite({b.remove("cents"), b.remove("cent", kVariant)})});
        Fst dollars = unite({b.remove("dollars"), b.remove("dollar", kVariant)});
        Fst euros = unite({b.remove("euros"), b.remove("euro", kVariant)});
        return unite({
            concat({b.insert("$"), amount, dollars, optional(concat({optional(andWord()), b.insert("."), cents}))}),
            concat({b.insert("$0."), cents}),
            concat({b.insert("€"), amount, euros}),
        });
    }

    Fst percent() const { return concat({unite({cardinal(), decimal()}), b.cross("percent", "%")}); }

    Fst time() const
    {
        std::vector<Fst> hours;
        for (int h = 1; h <= 12; ++h) {
            const char* word = h <= 9 ? kUnits[h - 1] : kTeens[h - 10];
            hours.push_back(b.cross(word, (h < 10 ? "0" : "") + std::to_string(h)));
        }
        Fst hour = unite(std::move(hours));
        std::vector<Fst> minuteWords;
        for (int t = 0; t < 4; ++t) { // twenty to fifty
            const std::string tens = kTens[t];
            minuteWords.push_back(b.cross(tens, std::to_string(2 + t) + "0"));
            for (int u = 1; u <= 9; ++u) {
                const std::string digits = std::to_string(20 + 10 * t + u);
                minuteWords.push_back(b.cross(tens + " " + kUnits[u - 1], digits));
                minuteWords.push_back(b.cross(tens + "-" + kUnits[u - 1], digits, kVariant));
            }
        }
        for (int k = 0; k < 10; ++k)
            minuteWords.push_back(b.cross(kTeens[k], std::to_string(10 + k)));
        Fst zero = unite({b.remove("oh"), b.remove("o", kVariant)});
        Fst minutes = unite({concat({zero, b.insert("0"), d1}), unite(std::move(minuteWords))});
        Fst meridiem = unite({b.cross("am", " AM"), b.cross("pm", " PM"), b.cross("a.m", " AM", kVariant),
            b.cross("p.m", " PM", kVariant), b.cross("a m", " AM", kVariant), b.cross("p m", " PM", kVariant)});
        return unite({
            concat({hour, b.insert(":"), minutes, optional(meridiem)}),
            concat({hour, b.cross("o'clock", ":00")}),
            concat({hour, b.insert(":00"), meridiem}),
        });
    }

    Fst symbol() const
    {
        return unite({b.cross("period", "."), b.cross("dash", "-"), b.cross("colon", ":"), b.cross("semicolon", ";"),
            b.cross("pipe", "|"), b.cross("slash", "/"), b.cross("backslash", "\\"), b.cross("dot", "."),
            b.cross("plus", "+"), b.cross("hash", "#"), b.cross("equals", "="), b.cross("asterisk", "*"),
            b.cross("underscore", "_"), b.cross("tilde", "~"), b.cross("ampersand", "&"), b.cross("caret", "^"),
            b.cross("at", "@")});
    }

    // "nineteen eighty four", "twenty twenty", "nineteen oh five", "nineteen hundred".
    Fst year() const
    {
        Fst second = unite({d2, concat({unite({b.remove("oh"), b.remove("o", kVariant)}), b.insert("0"), d1}),
            b.cross("hundred", "00")});
        return concat({d2, second});
    }

private:
    Fst andWord() const { return b.remove("and", kVariant); }
    Fst a() const { return b.cross("a", "1", kVariant); }

    Fst digitWord() const
    {
        std::vector<Fst> words {b.cross("zero", "0"), b.cross("oh", "0"), b.cross("o", "0", kVariant)};
        for (int u = 1; u <= 9; ++u)
            words.push_back(b.cross(kUnits[u - 1], std::to_string(u)));
        return unite(std::move(words));
    }

    void buildNumbers()
    {
        std::vector<Fst> units, twoDigits, firsts, seconds;
        for (int u = 1; u <= 9; ++u) {
            units.push_back(b.cross(kUnits[u - 1], std::to_string(u)));
            firsts.push_back(b.cross(kUnitOrdinals[u - 1], std::to_string(u) + ordinalSuffix(u)));
        }
        for (int k = 0; k < 10; ++k) {
            twoDigits.push_back(b.cross(kTeens[k], std::to_string(10 + k)));
            seconds.push_back(b.cross(kTeenOrdinals[k], std::to_string(10 + k) + "th"));
        }
        for (int t = 0; t < 8; ++t) {
            const std::string tens = kTens[t];
            const int base = 20 + 10 * t;
            twoDigits.push_back(b.cross(tens, std::to_string(base)));
            seconds.push_back(b.cross(kTensOrdinals[t], std::to_string(base) + "th"));
            for (int u = 1; u <= 9; ++u) {
                const std::string value = std::to_string(base + u);
                twoDigits.push_back(b.cross(tens + " " + kUnits[u - 1], value));
                twoDigits.push_back(b.cross(tens + "-" + kUnits[u - 1], value, kVariant));
                const std::string ordinalText = value + ordinalSuffix(base + u);
                seconds.push_back(b.cross(tens + " " + kUnitOrdinals[u - 1], ordinalText));
                seconds.push_back(b.cross(tens + "-" + kUnitOrdinals[u - 1], ordinalText, kVariant));
            }
        }
        d1 = compact(unite(std::move(units)));
        d2 = compact(unite(std::move(twoDigits)));
        ordinal1 = compact(unite(std::move(firsts)));
        ordinal2 = compact(unite(std::move(seconds)));

        hundredLead = unite({d1, a()});
        Fst padded2 = unite({concat({b.insert("0"), d1}), d2});
        Fst hundredTail = unite({concat({optional(andWord()), padded2}), b.insert("00")});
        hundreds = compact(concat({hundredLead, b.remove("hundred"), hundredTail}));
        // "twelve hundred", "nineteen hundred and five"
        Fst teenHundreds = concat({d2, b.remove("hundred", kVariant), hundredTail});
        n3 = compact(unite({d1, d2, hundreds}));
        padded3 = compact(unite({hundreds, concat({b.insert("0"), d2}), concat({b.insert("00"), d1})}));
        thousandTail = compact(unite({concat({optional(andWord()), padded3}), b.insert("000")}));
        Fst smallThousands = concat({unite({d1, a()}), b.remove("thousand"), thousandTail});
        Fst largeThousands = concat({unite({d2, hundreds}), b.remove("thousand"), b.insert(","), thousandTail});
        belowMillion = compact(unite({n3, teenHundreds, smallThousands, largeThousands}));
        padded6 = compact(unite({concat({padded3, b.remove("thousand"), b.insert(","), thousandTail}),
            concat({b.insert("000,"), thousandTail})}));
    }

    Fst millions() const { return concat({unite({n3, a()}), b.remove("million"), b.insert(","), padded6}); }

    Fst billions() const
    {
        Fst padded9 = unite(
            {concat({padded3, b.remove("million"), b.insert(","), padded6}), concat({b.insert("000,"), padded6})});
        return concat({unite({n3, a()}), b.remove("billion"), b.insert(","), padded9});
    }

    FstBuilder b;
    Fst m_cardinal, m_decimal;
    Fst d1, d2, ordinal1, ordinal2, hundredLead, hundreds, n3, padded3, thousandTail, belowMillion, padded6;
};

ClassGrammar compile(GrammarClass kind, float cost, Fst grammar, bool verbalized)
{
    ClassGrammar result {kind, cost, {}, {}};
    grammar = compact(std::move(grammar));
    if (verbalized) {
        Fst inverted = grammar;
        fst::Invert(&inverted);
        optimize(inverted);
        result.writtenToSpoken = CompiledFst(inverted);
    }
    optimize(grammar);
    result.spokenToWritten = CompiledFst(grammar);
    return result;
}

} // namespace

const EnglishGrammar& EnglishGrammar::shared()
{
    static const EnglishGrammar grammar = [] {
        EnglishGrammar built;
        Grammars g(built.vocabulary);
        built.classes.push_back(compile(GrammarClass::cardinal, 0.30f, g.cardinal(), true));
        built.classes.push_back(compile(GrammarClass::ordinal, 0.30f, g.ordinal(), true));
        built.classes.push_back(compile(GrammarClass::decimal, 0.30f, g.decimal(), true));
        built.classes.push_back(compile(GrammarClass::money, 0.30f, g.money(), true));
        built.classes.push_back(compile(GrammarClass::percent, 0.30f, g.percent(), true));
        built.classes.push_back(compile(GrammarClass::time, 0.35f, g.time(), true));
        built.classes.push_back(compile(GrammarClass::symbol, 0.30f, g.symbol(), false));
        built.classes.push_back(compile(GrammarClass::year, 0.25f, g.year(), false));
        return built;
    }();
    return grammar;
}

} // namespace itn
