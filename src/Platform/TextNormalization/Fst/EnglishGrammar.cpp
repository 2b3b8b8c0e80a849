/*
 * Builds the English grammars that turn spoken words into written figures, and for some classes
 * the reverse. Grammars first assembles number parts in buildNumbers, then combines them into one
 * transducer per class; each part writes a fixed number of digits where a larger number needs
 * padding. compile turns a transducer into flat matching tables, with an inverted copy where
 * written text must be read aloud. EnglishGrammar::shared does all this once and gives each class
 * the cost that settles which reading wins when several fit the same words.
 */
#include "Platform/TextNormalization/Fst/EnglishGrammar.h"

#include "Platform/TextNormalization/Fst/FstBuilder.h"

#include <fst/arcsort.h>
#include <fst/invert.h>

#include <string>

namespace itn {

namespace {

// Tables are indexed by value: units from 1, teens from 10, tens from 20. The ordinal tables below
// follow the same order, so entries must not be moved.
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

// 11 to 13 are tested before the last digit decides: 12 gives "th" while 22 gives "nd".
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

// Lower case, as the spoken side is matched; kMonthNames holds the written form at the same index.
const char* const kMonths[] = {"january", "february", "march", "april", "may", "june", "july", "august", "september",
    "october", "november", "december"};
const char* const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July", "August",
    "September", "October", "November", "December"};
const char* const kDecades[]
    = {"twenties", "thirties", "forties", "fifties", "sixties", "seventies", "eighties", "nineties"};

// The spoken words of 1…99 ("twenty one") and of their ordinals ("twenty first").
std::string numberWords(int value)
{
    if (value < 10)
        return kUnits[value - 1];
    if (value < 20)
        return kTeens[value - 10];
    // For 42, 42 / 10 − 2 is 2, which is "forty", and 42 % 10 − 1 is 1, which is "two".
    const std::string tens = kTens[value / 10 - 2];
    return value % 10 == 0 ? tens : tens + " " + kUnits[value % 10 - 1];
}

// Only the last word takes the ordinal form: 21 is "twenty first", 30 is "thirtieth".
std::string ordinalWords(int value)
{
    if (value < 10)
        return kUnitOrdinals[value - 1];
    if (value < 20)
        return kTeenOrdinals[value - 10];
    if (value % 10 == 0)
        return kTensOrdinals[value / 10 - 2];
    return std::string(kTens[value / 10 - 2]) + " " + kUnitOrdinals[value % 10 - 1];
}

// Pads to two places for clock hours: 7 becomes "07", 12 stays "12".
std::string twoDigits(int value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Every spoken form of an entry leads to the same written symbol; the space before the symbol is
// added in `measure`.
struct Unit
{
    const char* spoken; // the forms, separated by '|'
    const char* written;
};

// SI and US units. "pounds" is money, and time spans ("five minutes") stay words.
const Unit kUnitsOfMeasure[] = {
    {"kilometer|kilometers|kilometre|kilometres", "km"},
    {"meter|meters|metre|metres", "m"},
    {"centimeter|centimeters|centimetre|centimetres", "cm"},
    {"millimeter|millimeters|millimetre|millimetres", "mm"},
    {"kilogram|kilograms|kilo|kilos", "kg"},
    {"gram|grams", "g"},
    {"milligram|milligrams", "mg"},
    {"liter|liters|litre|litres", "l"},
    {"milliliter|milliliters|millilitre|millilitres", "ml"},
    {"mile|miles", "mi"},
    {"foot|feet", "ft"},
    {"inch|inches", "in"},
    {"yard|yards", "yd"},
    {"ounce|ounces", "oz"},
    {"gallon|gallons", "gal"},
    {"miles per hour", "mph"},
    {"kilometers per hour|kilometres per hour", "km/h"},
    {"square meters|square metres", "m²"},
    {"square feet", "sq ft"},
    {"degrees fahrenheit|degree fahrenheit|fahrenheit", "°F"},
    {"degrees celsius|degree celsius|celsius|degrees centigrade", "°C"},
    {"kelvin", "K"},
    {"kilobytes|kilobyte", "KB"},
    {"megabytes|megabyte", "MB"},
    {"gigabytes|gigabyte", "GB"},
    {"terabytes|terabyte", "TB"},
    {"hertz", "Hz"},
    {"kilohertz", "kHz"},
    {"megahertz", "MHz"},
    {"gigahertz", "GHz"},
    {"watts|watt", "W"},
    {"kilowatts|kilowatt", "kW"},
    {"volts|volt", "V"},
    // Compound units are one written unit, never a symbol followed by words ("2 kWh").
    {"kilo meter|kilo meters|kilo metre|kilo metres", "km"},
    {"centi meter|centi meters|centi metre|centi metres", "cm"},
    {"milli meter|milli meters|milli metre|milli metres", "mm"},
    {"kilo gram|kilo grams", "kg"},
    {"milli gram|milli grams", "mg"},
    {"milli liter|milli liters|milli litre|milli litres", "ml"},
    {"kilo watt|kilo watts", "kW"},
    {"megawatt|megawatts|mega watt|mega watts", "MW"},
    {"gigawatt|gigawatts|giga watt|giga watts", "GW"},
    {"watt hour|watt hours", "Wh"},
    {"kilowatt hour|kilowatt hours|kilo watt hour|kilo watt hours", "kWh"},
    {"megawatt hour|megawatt hours|mega watt hour|mega watt hours", "MWh"},
    {"gigawatt hour|gigawatt hours|giga watt hour|giga watt hours", "GWh"},
    {"millivolt|millivolts|milli volt|milli volts", "mV"},
    {"kilovolt|kilovolts|kilo volt|kilo volts", "kV"},
    {"kilo byte|kilo bytes", "KB"},
    {"mega byte|mega bytes", "MB"},
    {"giga byte|giga bytes", "GB"},
    {"tera byte|tera bytes", "TB"},
    {"petabyte|petabytes|peta byte|peta bytes", "PB"},
    {"kilo hertz", "kHz"},
    {"mega hertz", "MHz"},
    {"giga hertz", "GHz"},
    {"megabits per second|megabit per second", "Mbps"},
    {"gigabits per second|gigabit per second", "Gbps"},
    {"meters per second|metres per second|meter per second|metre per second", "m/s"},
    {"square meter|square metre", "m²"},
    {"square kilometer|square kilometers|square kilometre|square kilometres", "km²"},
    {"square centimeter|square centimeters|square centimetre|square centimetres", "cm²"},
    {"square mile|square miles", "sq mi"},
    {"square foot", "sq ft"},
    {"cubic meter|cubic meters|cubic metre|cubic metres", "m³"},
    {"cubic centimeter|cubic centimeters|cubic centimetre|cubic centimetres", "cm³"},
    {"hectare|hectares", "ha"},
    {"horsepower", "hp"},
    {"micrometer|micrometers|micrometre|micrometres", "μm"},
    {"kiloliter|kiloliters|kilolitre|kilolitres|kilo liter|kilo liters|kilo litre|kilo litres", "kl"},
    {"cubic decimeter|cubic decimeters|cubic deci meter|cubic deci meters", "dm³"},
    {"c c", "cc"},
    {"astronomical unit|astronomical units", "au"},
    {"kilogram force per square centimeter|kilograms force per square centimeter", "kgf/cm²"},
    {"nanometer|nanometers|nanometre|nanometres", "nm"},
};

// Splits at each '|'. The terminating zero closes the last form, so "mile|miles" gives two and a
// text without a bar gives one.
std::vector<std::string> forms(const char* spoken)
{
    std::vector<std::string> result;
    std::string current;
    for (const char* c = spoken;; ++c) {
        if (*c == '|' || *c == '\0') {
            result.push_back(current);
            current.clear();
            if (*c == '\0')
                break;
        } else {
            current.push_back(*c);
        }
    }
    return result;
}

// Holds the building blocks and the methods that make a class from them. The constructor has to
// finish before any of the methods is used, since they read its stored parts.
class Grammars
{
public:
    explicit Grammars(Vocabulary& vocabulary)
        : b(vocabulary)
    {
        // Comes first because everything below reads the parts it fills in.
        buildNumbers();
        // Zero is listed by itself since the number parts all begin at one.
        Fst positive = compact(unite({b.cross("zero", "0"), belowMillion, millions(), billions(), trillions()}));
        m_cardinal = compact(unite({positive, concat({minus(), positive})}));
        // Besides a normal number, two or more single digits may stand before the point: "one two
        // point five" becomes 12.5.
        Fst integer = unite({positive, concat({digitWord(), plus(digitWord())})});
        // "point five" is written "0.5": a figure never starts with its decimal point.
        Fst unsignedDecimal = concat({unite({integer, b.insert("0")}), b.cross("point", "."), plus(digitWord())});
        m_decimal = compact(unite({unsignedDecimal, concat({minus(), unsignedDecimal})}));
        // The magnitude stays a word: "one point five million" becomes "1.5 million".
        m_decimalWithMagnitude = compact(concat({m_decimal, magnitude()}));
    }

    const Fst& cardinal() const { return m_cardinal; }
    Fst decimal() const { return unite({m_decimal, m_decimalWithMagnitude}); }

    Fst ordinal() const
    {
        // Always fills two places after the hundreds digit, so "two hundred first" is 2 + 0 + 1st,
        // or 201st.
        Fst ordinalTail = unite({concat({b.insert("0"), ordinal1}), ordinal2});
        Fst hundreds = unite({concat({hundredLead, b.remove("hundred"), optional(andWord()), ordinalTail}),
            concat({hundredLead, b.cross("hundredth", "00th")})});
        // Fills three places after the thousands: "two thousand twenty first" is 2 + 0 + 21st, or
        // 2021st. No comma is written in ordinals.
        Fst thousandTail = unite({hundreds, concat({b.insert("0"), ordinal2}), concat({b.insert("00"), ordinal1})});
        Fst thousands = unite({concat({unite({n3, a()}), b.remove("thousand"), optional(andWord()), thousandTail}),
            concat({unite({n3, a()}), b.cross("thousandth", "000th")})});
        // "nineteen hundred first" becomes 1901st. The added cost makes the reading with
        // "thousand" win when a figure is turned back into words.
        Fst teenHundreds = concat({d2, b.remove("hundred", kVariant), optional(andWord()), ordinalTail});
        return unite({ordinal1, ordinal2, hundreds, teenHundreds, thousands});
    }

    // "three quarters" → 3/4; "second" is never a denominator ("three seconds").
    Fst fraction() const
    {
        std::vector<Fst> denominators {
            b.cross("half", "2"), b.cross("halves", "2"), b.cross("quarter", "4"), b.cross("quarters", "4")};
        // Starts at 3, and gives four both as "fourth" and, from the list above, as "quarter".
        // Plurals are accepted after any numerator, so "twenty one tenths" becomes 21/10.
        for (int d = 3; d <= 10; ++d) {
            denominators.push_back(b.cross(ordinalWords(d), std::to_string(d)));
            denominators.push_back(b.cross(ordinalWords(d) + "s", std::to_string(d)));
        }
        return concat({unite({d1, d2}), b.insert("/"), unite(std::move(denominators))});
    }

    Fst money() const
    {
        // Plain figures up to a million; larger amounts read best with their magnitude word
        // ("$1.5 million"), so the grouped figure costs a little more.
        Fst amount = unite({b.cross("zero", "0"), belowMillion, concat({b.cross("", "", kVariant), m_decimal}),
            concat({b.cross("", "", kVariant), unite({millions(), billions()})})});
        // Free of the extra cost, so "five million dollars" becomes "$5 million" and not
        // "$5,000,000".
        Fst large = concat({unite({n3, m_decimal}), magnitude()});
        // "one fifty five dollars" is $155.
        Fst saidAsPairs = concat({b.cross("", "", kVariant), d1, d2});
        Fst any = unite({amount, large, saidAsPairs});
        // Cents always take two places: "two dollars and five cents" needs the 0 to become $2.05.
        Fst hundredths = unite({concat({b.insert("0"), d1}), d2});
        Fst cents = concat({hundredths, unite({b.remove("cents"), b.remove("cent", kVariant)})});
        // The symbol is written before the amount is read, and the currency word after it is
        // dropped. The singular costs a little, so the plural is preferred in the reverse
        // direction.
        auto currency = [&](const char* symbol, const std::string& plural, const std::string& singular) {
            return concat({b.insert(symbol), any, unite({b.remove(plural), b.remove(singular, kVariant)})});
        };
        // "seventy five dollars sixty three": two-digit hundredths said without their word.
        Fst bareHundredths = concat({b.cross("", "", kVariant), d2});
        // The point is inserted only together with a subunit. "and" is allowed before a named
        // subunit, but not before bare hundredths.
        auto withSubunit = [&](Fst main, Fst subunit) {
            return concat({main,
                optional(unite({concat({optional(andWord()), b.insert("."), subunit}),
                    concat({b.insert("."), bareHundredths})}))});
        };
        Fst pence = concat({hundredths, unite({b.remove("pence"), b.remove("p", kVariant)})});
        Fst paise = concat({hundredths, b.remove("paise")});
        // Amounts below one unit differ by currency: "fifty cents" becomes $0.50, while "fifty
        // pence" becomes 50p. Yen have no subunit, and paise come before the rupee word because
        // that word is written last.
        return unite({
            withSubunit(currency("$", "dollars", "dollar"), cents),
            withSubunit(currency("$", "united states dollars", "united states dollar"), cents),
            withSubunit(currency("$", "us dollars", "us dollar"), cents),
            concat({b.insert("$0."), cents}),
            withSubunit(currency("£", "pounds", "pound"), pence),
            concat({unite({d1, d2}), unite({b.cross("pence", "p"), b.cross("p", "p", kVariant)})}),
            withSubunit(currency("€", "euros", "euro"), cents),
            currency("¥", "yen", "yen"),
            // Rupees keep their word after the figure: "55,000 rupees".
            concat({any, optional(concat({optional(andWord()), b.insert("."), paise})),
                unite({b.cross("rupees", " rupees"), b.cross("rupee", " rupee", kVariant)})}),
        });
    }

    Fst measure() const
    {
        std::vector<Fst> units;
        // All spoken forms become parallel paths, each writing a space and the symbol: "five
        // kilometers" becomes "5 km". The longer "kilowatt hours" has its own path, so it is read
        // as one unit.
        for (const Unit& unit : kUnitsOfMeasure) {
            for (const std::string& spoken : forms(unit.spoken))
                units.push_back(b.cross(spoken, std::string(" ") + unit.written));
        }
        return concat({unite({m_cardinal, m_decimal}), unite(std::move(units))});
    }

    // The sign follows the figure without a space, unlike the units in `measure`.
    Fst percent() const { return concat({unite({m_cardinal, m_decimal}), b.cross("percent", "%")}); }

    // "March 3, 1990", "the third of March", "March nineteen ninety". "May" and "March" are
    // also plain words ("it may one day"), so with a bare number they need a year after them.
    Fst date() const
    {
        std::vector<Fst> ordinalDays, cardinalDays;
        // The same 31 days are used for all months; the length of a month is not checked.
        for (int day = 1; day <= 31; ++day) {
            ordinalDays.push_back(b.cross(ordinalWords(day), std::to_string(day)));
            cardinalDays.push_back(b.cross(numberWords(day), std::to_string(day)));
        }
        Fst ordinalDay = compact(unite(std::move(ordinalDays)));
        Fst cardinalDay = compact(unite(std::move(cardinalDays)));
        // smallThousands adds years such as "two thousand five", which it writes without a comma
        // as 2005.
        Fst year = compact(unite({defaultYear(), smallThousands, historicYear()}));
        Fst yearAfterDay = concat({b.insert(", "), year});
        std::vector<Fst> dates;
        for (int m = 0; m < 12; ++m) {
            const std::string name = kMonthNames[m];
            // The trailing space is part of the month because a day or a year must follow it.
            Fst month = b.cross(kMonths[m], name + " ");
            const bool alsoAWord = name == "May" || name == "March";
            // "may one" alone is not taken as a date, but "may first" and "may one nineteen
            // ninety" are.
            Fst day = alsoAWord
                ? unite({concat({ordinalDay, optional(yearAfterDay)}), concat({cardinalDay, yearAfterDay})})
                : concat({unite({ordinalDay, cardinalDay}), optional(yearAfterDay)});
            dates.push_back(concat({month, unite({day, year})}));
            // The day is spoken before the month but written after it. Output follows the order of
            // reading, so each pair of day and month is one whole phrase with its own path: "the
            // third of march" writes "March 3".
            std::vector<Fst> dayOfMonth;
            for (int day = 1; day <= 31; ++day) {
                dayOfMonth.push_back(
                    b.cross("the " + ordinalWords(day) + " of " + kMonths[m], name + " " + std::to_string(day)));
            }
            dates.push_back(concat({unite(std::move(dayOfMonth)), optional(yearAfterDay)}));
        }
        return unite(std::move(dates));
    }

    Fst time() const
    {
        std::vector<Fst> hours, hoursBefore, lateHours;
        for (int h = 1; h <= 12; ++h) {
            hours.push_back(b.cross(numberWords(h), twoDigits(h)));
            // For "quarter to", the hour written is the one before the hour spoken: "eight" gives
            // 07, and "one" wraps round to 12.
            hoursBefore.push_back(b.cross(numberWords(h), twoDigits(h == 1 ? 12 : h - 1)));
        }
        // Hours from 13 on exist on the 24-hour clock only, so the forms that use them take no AM
        // or PM.
        for (int h = 13; h <= 23; ++h)
            lateHours.push_back(b.cross(numberWords(h), std::to_string(h)));
        Fst hour = unite(std::move(hours));
        Fst hourBefore = unite(std::move(hoursBefore));
        Fst lateHour = unite(std::move(lateHours));
        std::vector<Fst> minuteWords;
        // Minutes below ten are missing here because they need an "oh" before them, as in "seven
        // oh five" for 07:05.
        for (int minute = 10; minute <= 59; ++minute) {
            minuteWords.push_back(b.cross(numberWords(minute), std::to_string(minute)));
            // Only compound numbers contain a space to replace. For "twenty" or "fifteen", find
            // would return npos and the index would lie outside the string.
            if (minute > 20 && minute % 10 != 0) {
                const std::string words = numberWords(minute);
                std::string hyphenated = words;
                hyphenated[words.find(' ')] = '-';
                minuteWords.push_back(b.cross(hyphenated, std::to_string(minute), kVariant));
            }
        }
        Fst zero = unite({b.remove("oh"), b.remove("o", kVariant)});
        Fst minutes = unite({concat({zero, b.insert("0"), d1}), unite(std::move(minuteWords))});
        Fst meridiem = unite({b.cross("am", " AM"), b.cross("pm", " PM"), b.cross("a.m", " AM", kVariant),
            b.cross("p.m", " PM", kVariant), b.cross("a m", " AM", kVariant), b.cross("p m", " PM", kVariant)});
        std::vector<Fst> zoneForms;
        for (const char* zone : {"utc", "gmt", "est", "edt", "cst", "cdt", "mst", "mdt", "pst", "pdt", "cet", "bst"}) {
            std::string upper = zone;
            // Shifts ASCII letters to upper case, which works because the list above holds nothing
            // but lower-case letters.
            for (char& c : upper)
                c = char(c - 'a' + 'A');
            // The same zone spoken letter by letter: "u t c".
            const std::string spelled = std::string(1, zone[0]) + " " + zone[1] + " " + zone[2];
            zoneForms.push_back(b.cross(zone, " " + upper));
            zoneForms.push_back(b.cross(spelled, " " + upper, kVariant));
        }
        Fst zone = optional(unite(std::move(zoneForms)));
        Fst past = unite({b.remove("past"), b.remove("after", kVariant)});
        Fst article = optional(b.remove("a", kVariant));
        // An hour alone is just a number, so each form asks for more: minutes, "o'clock", AM or
        // PM, "hundred" or a quarter or half. In "quarter past seven" the first two words write
        // nothing, then the hour gives 07 and ":15" is inserted after it.
        return unite({
            concat({hour, b.insert(":"), minutes, optional(meridiem), zone}),
            concat({hour, unite({b.cross("o'clock", ":00"), b.cross("oclock", ":00", kVariant)}), optional(meridiem),
                zone}),
            concat({hour, b.insert(":00"), meridiem, zone}),
            concat({lateHour, b.insert(":"), minutes, zone}),
            concat({lateHour, b.cross("hundred", ":00"), optional(b.remove("hours")), zone}),
            concat({article, b.remove("quarter", kVariant), past, hour, b.insert(":15"), optional(meridiem), zone}),
            concat({b.remove("half", kVariant), past, hour, b.insert(":30"), optional(meridiem), zone}),
            concat({article, b.remove("quarter", kVariant), b.remove("to"), hourBefore, b.insert(":45"),
                optional(meridiem), zone}),
            b.cross("twelve noon", "12:00 PM", kVariant),
            b.cross("twelve midnight", "12:00 AM", kVariant),
        });
    }

    // North American numbers and seven-digit local numbers, digit by digit.
    Fst telephone() const
    {
        // "oh" counts as 0 here, so "five five five oh one two three" becomes 555-0123.
        Fst digit = compact(digitWord());
        auto digits = [&](int count) {
            std::vector<Fst> parts;
            for (int k = 0; k < count; ++k)
                parts.push_back(digit);
            return concat(std::move(parts));
        };
        // Groups of three and four digits; `national` puts three more in front, and a leading
        // "one" becomes "1-". Other lengths don't match.
        Fst local = concat({digits(3), b.insert("-"), digits(4)});
        Fst national = concat({digits(3), b.insert("-"), local});
        return unite({local, national, concat({b.cross("one", "1-"), national})});
    }

    Fst electronic() const
    {
        // Only "dot" followed by one of these endings is read here. A "dot" before another word is
        // left to the symbol class.
        std::vector<Fst> domains;
        for (const char* domain : {"com", "org", "net", "io", "edu", "gov", "dev", "app", "info", "co"})
            domains.push_back(b.cross(std::string("dot ") + domain, std::string(".") + domain));
        return unite({b.cross("w w w", "www"), b.cross("h t t p s colon slash slash", "https://"),
            b.cross("h t t p colon slash slash", "http://"), unite(std::move(domains))});
    }

    Fst whitelist() const { return unite({b.cross("mister", "Mr."), b.cross("missus", "Mrs.")}); }

    // "at" is not among them: it is far more often the preposition.
    Fst symbol() const
    {
        return unite({b.cross("period", "."), b.cross("dash", "-"), b.cross("colon", ":"), b.cross("semicolon", ";"),
            b.cross("pipe", "|"), b.cross("slash", "/"), b.cross("backslash", "\\"), b.cross("dot", "."),
            b.cross("plus", "+"), b.cross("hash", "#"), b.cross("equals", "="), b.cross("asterisk", "*"),
            b.cross("underscore", "_"), b.cross("tilde", "~"), b.cross("ampersand", "&"), b.cross("caret", "^")});
    }

    // "nineteen eighty four", "twenty twenty four", "nineteen oh five", "nineteen hundred", and
    // decades ("nineteen eighties"). Only the centuries a dictation names in passing.
    Fst year() const
    {
        // "eighties" is entry 6, so it writes 8 and "0s"; after "nineteen" the result is 1980s.
        std::vector<Fst> decades;
        for (int t = 0; t < 8; ++t)
            decades.push_back(b.cross(kDecades[t], std::to_string(2 + t) + "0s"));
        return unite({defaultYear(), historicYear(), concat({centuries(), unite(std::move(decades))})});
    }

    // Any two pairs ("eleven sixty six" → 1166).
    Fst compoundYear() const { return concat({d2, yearTail()}); }

private:
    // Writes nothing. The cost makes the reverse direction leave "and" out.
    Fst andWord() const { return b.remove("and", kVariant); }
    // Stands for one before "hundred", "thousand" and larger words, and costs more than saying
    // "one".
    Fst a() const { return b.cross("a", "1", kVariant); }
    Fst minus() const { return unite({b.cross("minus", "-"), b.cross("negative", "-", kVariant)}); }
    // Limits default years to 1900–2099.
    Fst centuries() const { return unite({b.cross("nineteen", "19"), b.cross("twenty", "20")}); }
    Fst defaultYear() const { return concat({centuries(), yearTail()}); }
    // Earlier centuries where the pairs cannot be a clock time: a second pair of 60 or more
    // ("sixteen sixty five", "eleven sixty six"), or "oh" after an hour no clock face has
    // ("eighteen oh five"). "eighteen twelve" stays 18:12.
    Fst historicYear() const
    {
        std::vector<Fst> early, late, noClockHour;
        for (int century = 11; century <= 18; ++century) {
            Fst word = b.cross(kTeens[century - 10], std::to_string(century));
            // The copy for the "oh" forms has to be made before the word is moved into `early`.
            // Eleven and twelve are left out, as "eleven oh five" is a clock time.
            if (century >= 13)
                noClockHour.push_back(word);
            early.push_back(std::move(word));
        }
        for (int value = 60; value <= 99; ++value) {
            late.push_back(b.cross(numberWords(value), std::to_string(value)));
            // Round tens have no space to turn into a hyphen.
            if (value % 10 != 0) {
                std::string hyphenated = numberWords(value);
                hyphenated[hyphenated.find(' ')] = '-';
                late.push_back(b.cross(hyphenated, std::to_string(value), kVariant));
            }
        }
        Fst oh = concat({unite({b.remove("oh"), b.remove("o", kVariant)}), b.insert("0"), d1});
        return unite({concat({unite(std::move(early)), unite(std::move(late))}),
            concat({unite(std::move(noClockHour)), std::move(oh)})});
    }

    // The last two digits of a year. A single digit needs "oh" before it, so "nineteen oh five" is
    // 1905 but "nineteen five" is no year.
    Fst yearTail() const
    {
        return unite({d2, concat({unite({b.remove("oh"), b.remove("o", kVariant)}), b.insert("0"), d1}),
            b.cross("hundred", "00")});
    }

    // The word is kept with a space before it, since it follows a figure.
    Fst magnitude() const
    {
        return unite({b.cross("thousand", " thousand"), b.cross("million", " million"), b.cross("billion", " billion"),
            b.cross("trillion", " trillion"), b.cross("lakh", " lakh"), b.cross("crore", " crore")});
    }

    // One spoken digit for numbers read digit by digit. "o" costs more than "oh" or "zero".
    Fst digitWord() const
    {
        std::vector<Fst> words {b.cross("zero", "0"), b.cross("oh", "0"), b.cross("o", "0", kVariant)};
        for (int u = 1; u <= 9; ++u)
            words.push_back(b.cross(kUnits[u - 1], std::to_string(u)));
        return unite(std::move(words));
    }

    // Builds from small to large, and each step uses the ones before it, so the order is fixed.
    // The padded parts write leading zeros, because a group after "hundred", "thousand" or
    // "million" must fill all its places.
    void buildNumbers()
    {
        std::vector<Fst> units, twoDigitWords, firsts, seconds;
        for (int u = 1; u <= 9; ++u) {
            units.push_back(b.cross(kUnits[u - 1], std::to_string(u)));
            firsts.push_back(b.cross(kUnitOrdinals[u - 1], std::to_string(u) + ordinalSuffix(u)));
        }
        for (int k = 0; k < 10; ++k) {
            twoDigitWords.push_back(b.cross(kTeens[k], std::to_string(10 + k)));
            // All teens take "th", 11 to 13 included, so ordinalSuffix isn't needed.
            seconds.push_back(b.cross(kTeenOrdinals[k], std::to_string(10 + k) + "th"));
        }
        for (int t = 0; t < 8; ++t) {
            const std::string tens = kTens[t];
            // Entry t stands for 20 + 10 t: "forty" is entry 2, so its numbers run from 40 to 49.
            const int base = 20 + 10 * t;
            twoDigitWords.push_back(b.cross(tens, std::to_string(base)));
            seconds.push_back(b.cross(kTensOrdinals[t], std::to_string(base) + "th"));
            for (int u = 1; u <= 9; ++u) {
                const std::string value = std::to_string(base + u);
                twoDigitWords.push_back(b.cross(tens + " " + kUnits[u - 1], value));
                // Hyphenated spellings are read as well, at a cost that keeps the spaced form
                // first when a figure is verbalized.
                twoDigitWords.push_back(b.cross(tens + "-" + kUnits[u - 1], value, kVariant));
                const std::string ordinalText = value + ordinalSuffix(base + u);
                seconds.push_back(b.cross(tens + " " + kUnitOrdinals[u - 1], ordinalText));
                seconds.push_back(b.cross(tens + "-" + kUnitOrdinals[u - 1], ordinalText, kVariant));
            }
        }
        d1 = compact(unite(std::move(units)));
        d2 = compact(unite(std::move(twoDigitWords)));
        ordinal1 = compact(unite(std::move(firsts)));
        ordinal2 = compact(unite(std::move(seconds)));

        hundredLead = unite({d1, a()});
        Fst padded2 = unite({concat({b.insert("0"), d1}), d2});
        // "two hundred five" gives 2 + 05. With nothing after "hundred", the two zeros are
        // inserted instead.
        Fst hundredTail = unite({concat({optional(andWord()), padded2}), b.insert("00")});
        hundreds = compact(concat({hundredLead, b.remove("hundred"), hundredTail}));
        // "twelve hundred", "nineteen hundred and five"
        Fst teenHundreds = concat({d2, b.remove("hundred", kVariant), hundredTail});
        // n3 is 1 to 999 as a leading group, without zeros; padded3 is the same range inside a
        // number, where five has to be 005.
        n3 = compact(unite({d1, d2, hundreds}));
        padded3 = compact(unite({hundreds, concat({b.insert("0"), d2}), concat({b.insert("00"), d1})}));
        thousandTail = compact(unite({concat({optional(andWord()), padded3}), b.insert("000")}));
        // Four-digit figures have no comma, "two thousand five" being 2005. From ten thousand on,
        // largeThousands inserts one: "twelve thousand five" is 12,005.
        smallThousands = compact(concat({unite({d1, a()}), b.remove("thousand"), thousandTail}));
        Fst largeThousands = concat({unite({d2, hundreds}), b.remove("thousand"), b.insert(","), thousandTail});
        belowMillion = compact(unite({n3, teenHundreds, smallThousands, largeThousands}));
        // The six places after "million". In "one million five" no thousands are spoken, so "000,"
        // is inserted and the tail gives 005, which makes 1,000,005.
        padded6 = compact(unite({concat({padded3, b.remove("thousand"), b.insert(","), thousandTail}),
            concat({b.insert("000,"), thousandTail})}));
        // The nine places after "billion", made the same way from a millions group and padded6.
        padded9 = compact(unite(
            {concat({padded3, b.remove("million"), b.insert(","), padded6}), concat({b.insert("000,"), padded6})}));
    }

    Fst millions() const { return concat({unite({n3, a()}), b.remove("million"), b.insert(","), padded6}); }
    Fst billions() const { return concat({unite({n3, a()}), b.remove("billion"), b.insert(","), padded9}); }

    // Twelve places follow "trillion". If no billions are spoken, a group of zeros takes their
    // place.
    Fst trillions() const
    {
        Fst padded12 = unite(
            {concat({padded3, b.remove("billion"), b.insert(","), padded9}), concat({b.insert("000,"), padded9})});
        return concat({unite({n3, a()}), b.remove("trillion"), b.insert(","), padded12});
    }

    // Carries the vocabulary passed to the constructor, so every class built here numbers its
    // labels alike.
    FstBuilder b;
    Fst m_cardinal, m_decimal, m_decimalWithMagnitude;
    Fst d1, d2, ordinal1, ordinal2, hundredLead, hundreds, n3, padded3, thousandTail, smallThousands, belowMillion,
        padded6, padded9;
};

// Makes the matching tables of one class. Unless `verbalized` is set, writtenToSpoken stays an
// empty CompiledFst, which matches nothing.
ClassGrammar compile(GrammarClass kind, float cost, Fst grammar, bool verbalized)
{
    ClassGrammar result {kind, cost, {}, {}};
    grammar = compact(std::move(grammar));
    if (verbalized) {
        // Works on a copy, because Invert swaps the input and output of every arc and the
        // spoken-to-written direction is still needed below. Each direction is then optimized by
        // itself.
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

// Class costs: every class costs less than the 0.5 a word saves (see SentenceNormalizer), and
// no two are equal. Where two classes read the same words, the more specific one costs less:
// a whitelisted title, then a date, a telephone number, a year, money and measures (which
// hold a number), then the bare number classes, clock times, web addresses, and symbols last.
const EnglishGrammar& EnglishGrammar::shared()
{
    // A local static is built on the first call and exactly once, even if several threads arrive
    // together. Later calls return the same object.
    static const EnglishGrammar grammar = [] {
        EnglishGrammar built;
        // Works on the vocabulary inside `built`, so the labels in the compiled tables belong to
        // the vocabulary returned with them. The transducers themselves are dropped when the
        // lambda ends.
        Grammars g(built.vocabulary);
        // The last argument is true for the classes that can also be read back from figures to
        // words.
        built.classes.push_back(compile(GrammarClass::whitelist, 0.21f, g.whitelist(), false));
        built.classes.push_back(compile(GrammarClass::date, 0.22f, g.date(), false));
        built.classes.push_back(compile(GrammarClass::telephone, 0.24f, g.telephone(), false));
        built.classes.push_back(compile(GrammarClass::year, 0.25f, g.year(), false));
        // Costs just more than `year`: "nineteen eighty four" fits both, and the year class wins
        // by 0.01.
        built.classes.push_back(compile(GrammarClass::compoundYear, 0.26f, g.compoundYear(), false));
        built.classes.push_back(compile(GrammarClass::money, 0.27f, g.money(), true));
        built.classes.push_back(compile(GrammarClass::measure, 0.28f, g.measure(), false));
        built.classes.push_back(compile(GrammarClass::percent, 0.29f, g.percent(), true));
        built.classes.push_back(compile(GrammarClass::cardinal, 0.30f, g.cardinal(), true));
        built.classes.push_back(compile(GrammarClass::ordinal, 0.31f, g.ordinal(), true));
        built.classes.push_back(compile(GrammarClass::decimal, 0.32f, g.decimal(), true));
        built.classes.push_back(compile(GrammarClass::fraction, 0.33f, g.fraction(), false));
        built.classes.push_back(compile(GrammarClass::time, 0.35f, g.time(), true));
        built.classes.push_back(compile(GrammarClass::electronic, 0.36f, g.electronic(), false));
        built.classes.push_back(compile(GrammarClass::symbol, 0.38f, g.symbol(), false));
        return built;
    }();
    return grammar;
}

} // namespace itn
