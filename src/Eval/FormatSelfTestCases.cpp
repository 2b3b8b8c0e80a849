/*
 * Supplies the worked examples and long inputs that the self-test feeds to the rule-based cleanup,
 * and the styles they are cleaned in. The styles are copies of FormattingStyle::standard() with
 * one or two settings changed, and buildCases copies them into the rows. The tables and the two
 * shared styles are function-local statics: the first call builds them and later calls return the
 * same object. No row depends on an earlier one, so their order shapes the report but not the
 * outcome.
 */
#include "Eval/FormatSelfTest.h"

namespace FormatSelfTest {

namespace {

FormattingStyle withFillersKept()
{
    FormattingStyle style = FormattingStyle::standard();
    style.removeFillers = false;
    return style;
}

// Changes nothing but the capitalization: the backchannel still goes and the full stop stays, so
// "Mm-hmm. Hello there." is expected as "hello there." The capital that the standard style gives
// the first remaining word must not appear.
FormattingStyle lowercase()
{
    FormattingStyle style = FormattingStyle::standard();
    style.capitalization = FormattingStyle::Capitalization::lowercase;
    return style;
}

// The counterpart of lowercase on the same input: "Mm-hmm. Hello there." is expected as "Hello
// there", with the capital kept and the closing full stop gone.
FormattingStyle minimalPunctuation()
{
    FormattingStyle style = FormattingStyle::standard();
    style.punctuation = FormattingStyle::Punctuation::minimal;
    return style;
}

// Fields follow the order in Case: input, expected text, style, saved addresses, note. An expected
// text must also be a fixed point of the cleanup in the same style, as run cleans the result
// again: "Twenty five thousand dollars." gives "$25,000.", and "$25,000." must then come out as it
// went in. A new row whose output another rule would still alter fails even when its first pass is
// right.
std::vector<Case> buildCases()
{
    const FormattingStyle standard = FormattingStyle::standard();
    // For the number rows. Expected amounts are sums of scaled parts: "Two lakh fifty thousand" is
    // 2 × 100,000 + 50 × 1,000 = 250,000. Commas start at 10,000, so "Ten thousand" gives "10,000"
    // but "Five thousand" gives "5000", and "Two thousand and five" gives "2005".
    const FormattingStyle& d = digits();
    // Adds spoken symbols, which turn "main dot py" into "main.py". A symbol word in ordinary
    // prose must survive even here, as in "For a period of time." In the address rows of this
    // style two rules meet on the word "dot", and "mira at gmail dot com" must still end up as one
    // address.
    const FormattingStyle& code = codeLike();
    // Marks a row whose text must come out exactly as it went in. Nothing compares the two
    // literals, so an edit to the input has to be made in the second one too, or the row expects a
    // change. The bytes are read as UTF-8, which the row with curly quotes relies on.
    auto same = [](const char* text) { return QString::fromUtf8(text); };
    return {
        // Backchannels.
        {"Mm-hmm.", "", standard, {}, "whole utterance is backchannel → nothing to paste"},
        {"Mm-hmm. Mm-hmm. Mm yes.", "Yes.", standard, {}, ""},
        {"Mhm.", "", standard, {}, ""},
        {"Mm, what are you doing?", "What are you doing?", standard, {}, ""},
        {"Hmm, let me think.", "Let me think.", standard, {}, ""},
        {"Uh-huh, that works.", "That works.", standard, {}, "the next word takes the capital"},
        {"mm-hmm", "", standard, {}, "no terminator, still the whole utterance"},
        {"Mhm, sounds good.", "Sounds good.", standard, {}, ""},
        {"MM-HMM.", "", standard, {}, "case-insensitive"},
        {"Uh-uh.", "", standard, {}, "the negative backchannel is noise too"},
        {"Mm-mm, no.", "No.", standard, {}, "the answer survives its backchannel"},
        {"Mm-huh.", "", standard, {}, ""},
        {"mm huh.", "", standard, {}, "blend joined by a space"},
        {"Mm-hum.", "", standard, {}, ""},
        {"Mm huh, I see.", "I see.", standard, {}, ""},
        {"Mhm. Okay.", "Okay.", standard, {}, ""},
        {"Hmm. Right.", "Right.", standard, {}, ""},
        {"Uh huh.", "", standard, {}, ""},
        {"Uh-huh.", "", standard, {}, ""},
        {"So, mm-hmm, we ship Friday.", "So we ship Friday.", standard, {}, "inline between commas"},
        {"Mm-Huh.", "", standard, {}, ""},
        {"Mmhuh.", "", standard, {}, "no joiner at all"},
        {"mm-huh, got it.", "Got it.", standard, {}, ""},
        {"Mm huh.", "", standard, {}, ""},
        {"It was, mm-huh, thinking.", "It was thinking.", standard, {}, "inline, not a sentence"},
        {"Okay, mhm, send it.", "Okay send it.", standard, {}, "both commas go with it"},
        {"Mm-hmm, mm-hmm. Sure.", "Sure.", standard, {}, "a run of backchannels is one sentence"},
        // Filler sentences between sentences.
        {"Great. Um. Next.", "Great. Next.", standard, {}, ""},
        {"Thanks! Uh-huh. Bye.", "Thanks! Bye.", standard, {}, "after an exclamation mark"},
        {"What? Mm-hmm! Really?", "What? Really?", standard, {}, ""},
        {"Done. Hmm, mm. Moving on.", "Done. Moving on.", standard, {}, "a run inside the text"},
        {"First line\nUm.\nSecond line", "First line\nSecond line", standard, {}, "no empty line left behind"},
        {"Line one\nMm-hmm.\nLine two", "Line one\nLine two", standard, {},
            "a line break ends a sentence as surely as a period"},
        // Look-alikes that are content.
        {"The gap is 5 mm wide.", same("The gap is 5 mm wide."), standard, {}, "unit, not a filler"},
        {"Use a 10 mm bolt.", same("Use a 10 mm bolt."), standard, {}, ""},
        {"It is 35mm film.", same("It is 35mm film."), standard, {}, "glued to its number"},
        {"Cut it to 12 mm. Mm-hmm.", "Cut it to 12 mm.", standard, {}, "same word, both meanings, one transcript"},
        {"Ask M. M. Kaye.", same("Ask M. M. Kaye."), standard, {}, "initials"},
        {"Email mmorgan about it.", same("Email mmorgan about it."), standard, {}, ""},
        {"Summer is coming.", same("Summer is coming."), standard, {}, ""},
        {"Drummer and hammer.", same("Drummer and hammer."), standard, {}, "inside longer words"},
        {"Try the umami sauce.", same("Try the umami sauce."), standard, {}, ""},
        {"Mail mm@lab.io today.", same("Mail mm@lab.io today."), standard, {}, "part of an address"},
        {"The mm-wave radio.", same("The mm-wave radio."), standard, {}, ""},
        {"She said “mm-hmm” twice.", same("She said “mm-hmm” twice."), standard, {}, "quoted, so it is content"},
        {"He typed \"hmm\" in the chat.", same("He typed \"hmm\" in the chat."), standard, {}, ""},
        {"Open Bridge.mm now.", same("Open Bridge.mm now."), standard, {}, ""},
        {"The file is mm.txt here.", same("The file is mm.txt here."), standard, {}, "a file name"},
        {"Mm-hmm.Mm-hmm.", same("Mm-hmm.Mm-hmm."), standard, {},
            "KNOWN LIMIT, not an oversight — indistinguishable from Bridge.mm; the glue comes from consecutive pastes, "
            "which now never happen"},
        // Interjections and prose that stay.
        {"Pretty weird, huh?", same("Pretty weird, huh?"), standard, {}, ""},
        {"Hum a few bars.", same("Hum a few bars."), standard, {}, ""},
        {"Ah, I see.", same("Ah, I see."), standard, {}, ""},
        {"Oh, that one.", same("Oh, that one."), standard, {}, ""},
        {"Ho-hum, another meeting.", same("Ho-hum, another meeting."), standard, {},
            "hyphenated, but the prefix is not nasal"},
        {"It was um humid.", "It was humid.", standard, {}, ""},
        {"No, not today.", same("No, not today."), standard, {}, ""},
        {"Eh, it's fine.", same("Eh, it's fine."), standard, {}, "not nasal, not a filler"},
        {"Um, the umbrella is wet.", "The umbrella is wet.", standard, {}, "the filler goes, its look-alike stays"},
        {"Hmm, hummus again.", "Hummus again.", standard, {}, ""},
        {"Aha, found it.", same("Aha, found it."), standard, {}, ""},
        {"I said that that was wrong.", same("I said that that was wrong."), standard, {},
            "a doubled word is prose; stutter collapse is deliberately absent"},
        // Ordinary fillers.
        {"Um, I think so.", "I think so.", standard, {}, ""},
        {"So, um, yeah.", "So yeah.", standard, {}, ""},
        {"I, uh, forgot.", "I forgot.", standard, {}, ""},
        {"Um um um.", "", standard, {}, ""},
        {"Okay. Mm", "Okay.", standard, {}, "no terminator at end of string"},
        {"Erm, what now?", "What now?", standard, {}, ""},
        {"We need, um, uh, more time.", "We need more time.", standard, {}, "two in a row"},
        {"Mm... yes.", "Yes.", standard, {}, ""},
        {"Yes.", same("Yes."), standard, {}, "a plain answer"},
        // Spoken numbers.
        {"Fifty five thousand rupees only for the first time.", "55,000 rupees only for the first time.", d, {},
            "the reported bug: magnitude dropped AND a prose ordinal digitized"},
        {"Twenty five thousand dollars.", "$25,000.", d, {}, ""},
        {"Five thousand rupees.", "5000 rupees.", d, {}, "under 10,000 stays ungrouped — ports and years live here"},
        {"Ten thousand steps a day.", "10,000 steps a day.", d, {}, ""},
        {"One crore rupees.", "10,000,000 rupees.", d, {}, ""},
        {"Two lakh fifty thousand rupees.", "250,000 rupees.", d, {}, ""},
        {"I paid fifty five thousand dollars.", "I paid $55,000.", d, {}, ""},
        {"Two thousand and five.", "2005.", d, {}, "the inner and is part of the amount"},
        {"Five thousand and counting.", "5000 and counting.", d, {}, "a trailing and is not"},
        {"Fifty thousand and sixty thousand.", "50,000 and 60,000.", d, {},
            "two amounts in a row are two numbers, not one impossible one"},
        {"Two thousand, five hundred.", "2000, 500.", d, {}, "a comma ends the amount"},
        {"Twelve hundred people.", "1200 people.", d, {}, ""},
        {"A five minute break.", "A 5 minute break.", d, {}, ""},
        {"A hundred notes.", "100 notes.", d, {}, ""},
        {"Twenty-five thousand fans.", "25,000 fans.", d, {}, ""},
        {"Three hundred twenty.", "320.", d, {}, ""},
        {"Call five five five one two one two.", "Call 5551212.", d, {}, ""},
        {"Dial (five five five) now.", "Dial (555) now.", d, {}, ""},
        {"Nine eight seven six five four three two one zero.", "9876543210.", d, {},
            "the reported bug: no chunking, no time tail"},
        {"My number is four one five, five five five, one two one two.", "My number is 415-555-1212.", d, {},
            "three digit groups said with pauses are a telephone number"},
        {"The code is zero zero seven.", "The code is 007.", d, {}, ""},
        {"Room seven oh oh one.", "Room 7001.", d, {}, ""},
        {"Press one.", same("Press one."), d, {}, "a single digit word stays a word"},
        {"Nine oh five.", "09:05.", d, {}, ""},
        {"One zero.", "10.", d, {}, "a bare digit pair is never a clock time; the engine read this as 01:00"},
        {"Two point five.", "2.5.", d, {}, ""},
        {"Pi is three point one four one five nine.", "Pi is 3.14159.", d, {},
            "the long tail has to survive as one run, not fold from its second word"},
        {"One two point three four.", "12.34.", d, {}, "the integer side of the point is given up too"},
        {"Interest is five percent.", "Interest is 5%.", d, {}, ""},
        {"Growth was two point five percent.", "Growth was 2.5%.", d, {}, ""},
        {"Meet me at one oh five.", "Meet me at 01:05.", d, {}, ""},
        {"It is one o'clock.", "It is 01:00.", d, {}, ""},
        {"Call at eight thirty.", "Call at 08:30.", d, {}, ""},
        {"The old one-two punch.", same("The old one-two punch."), d, {},
            "a written compound of digit words is idiom, not a number"},
        {"Oh, five five five.", "Oh, 555.", d, {}, ""},
        {"It costs five dollars.", "It costs $5.", d, {}, ""},
        {"Pay twenty dollars and fifty cents.", "Pay $20.50.", d, {}, ""},
        {"The second time was better.", same("The second time was better."), d, {}, "a prose ordinal"},
        {"The First World War.", same("The First World War."), d, {},
            "the blocked word comes back with the speaker's own capital"},
        {"It was the twenty first century.", "It was the 21st century.", d, {},
            "compound ordinals are still the engine's"},
        {"He came third.", same("He came third."), d, {}, ""},
        {"No one came.", same("No one came."), d, {}, ""},
        {"One of them left.", same("One of them left."), d, {}, "one as a pronoun"},
        {"One thousand people.", "1000 people.", d, {},
            "blocking is bare-only — every compound reading still converts"},
        {"We have 42 items.", same("We have 42 items."), d, {}, ""},
        {"I made 3 million.", same("I made 3 million."), d, {}, "already-written text must survive the pass untouched"},
        {"One day at a time.", same("One day at a time."), d, {}, "idiom"},
        // Spoken symbols.
        {"For a period of time.", same("For a period of time."), code, {}, ""},
        {"Go to localhost colon three thousand one.", "Go to localhost:3001.", code, {}, ""},
        // Spoken e-mail addresses.
        {"Send the invoice to mira at gmail.com please", "Send the invoice to mira@gmail.com please", standard, {}, ""},
        {"I told him yesterday that the correct address is theo at hotmail.com",
            "I told him yesterday that the correct address is theo@hotmail.com", standard, {},
            "only the name is the local part"},
        {"You can reach me at support at northwind dot io", "You can reach me at support@northwind.io", standard, {},
            "the lead-in lets a company domain through; the rightmost at is the address's"},
        {"Write to Ferrin at the Red yahoo.com", "Write to Ferrin@yahoo.com", standard, {},
            "a mishearing of at the rate"},
        {"Send it to Ferrin at the red yahoo dot com", "Send it to Ferrin@yahoo.com", standard, {}, ""},
        {"Contact blue river studio at gmail dot com", "Contact blue river studio@gmail.com", standard, {}, ""},
        {"ferrin at gmail dot com", "Ferrin@gmail.com", standard, {}, "the address starts the text"},
        {"write to mira dot stone at gmail dot com", "Write to mira.stone@gmail.com", standard, {}, ""},
        {"it's mira underscore stone at outlook dot com", "It's mira_stone@outlook.com", standard, {}, ""},
        {"my email is mira at northwind dot co dot uk", "My email is mira@northwind.co.uk", standard, {}, ""},
        {"email me at theo at outlook dot com", "Email me at theo@outlook.com", standard, {}, ""},
        {"mira at gmail dot com and theo at icloud dot com", "Mira@gmail.com and theo@icloud.com", standard, {},
            "two addresses"},
        {"Please, mira at gmail dot com.", "Please, mira@gmail.com.", standard, {}, ""},
        {"look at main dot py", "Look at main dot py", standard, {}, "no top-level domain, no address"},
        {"yell at Bob dot exe", "Yell at Bob dot exe", standard, {}, ""},
        {"she works at google dot com", "She works at google dot com", standard, {},
            "a search engine is not a mail provider"},
        {"look at the red car", "Look at the red car", standard, {}, ""},
        {"have a look at the red fox dot org", "Have a look at the red fox dot org", standard, {},
            "at the red alone does not make an address"},
        {"Try mira, at gmail dot com", same("Try mira, at gmail dot com"), standard, {},
            "punctuation before at ends the address"},
        {"Where you should meet me at. Gmail dot com is down.",
            same("Where you should meet me at. Gmail dot com is down."), standard, {}, "a full stop is never crossed"},
        {"meet me at five at the cafe", "Meet me at five at the cafe", standard, {}, ""},
        {"Write to me at mira@gmail.com", same("Write to me at mira@gmail.com"), standard, {}, "already written"},
        // Saved addresses.
        {"Contact blue river studio at gmail dot com", "Contact blueriverstudio@gmail.com", standard,
            {"blueriverstudio@gmail.com"}, "the saved address reaches back over the words"},
        {"my email is mira stone at the rate gmail dot com", "My email is mirastone@gmail.com", standard,
            {"mirastone@gmail.com"}, ""},
        {"ping hello at northwind dot dev", "Ping hello@northwind.dev", standard, {"hello@northwind.dev"},
            "saved, so folded"},
        {"ping hello at northwind dot dev", "Ping hello at northwind dot dev", standard, {}, "not saved, so prose"},
        {"mira at gmail dot com theo at gmail dot com", "Mira@gmail.com theo@gmail.com", standard,
            {"comtheo@gmail.com"}, "no word is used twice"},
        // Addresses with numbers and symbols on.
        {"My email is mira at gmail dot com", "My email is mira@gmail.com", code, {}, ""},
        {"I told him yesterday that the correct address is theo at hotmail dot com",
            "I told him yesterday that the correct address is theo@hotmail.com", code, {}, ""},
        {"Look at main dot py", "Look at main.py", code, {}, "the file name is written, the at stays"},
        // Style toggles.
        {"Um, hello there.", same("Um, hello there."), withFillersKept(), {}, "the toggle really means keep them"},
        {"Mm-hmm. Hello there.", "hello there.", lowercase(), {}, ""},
        {"Mm-hmm. Hello there.", "Hello there", minimalPunctuation(), {}, ""},
    };
}

// Ends a long run in something other than the repeated piece. A pattern that takes the whole run
// and then needs the end of the text fails at the x, and a backtracking matcher may then retry
// many shorter runs. Without the x the run could match at the first try and the timing would show
// little.
QString repeated(const QString& piece, int times)
{
    return piece.repeated(times) + QStringLiteral("x");
}

} // namespace

const FormattingStyle& digits()
{
    // The lambda runs once, on the first call, and lets a local copy be changed while the static
    // itself stays const. C++ makes this initialization thread-safe, so two first callers cannot
    // build it twice.
    static const FormattingStyle style = [] {
        FormattingStyle s = FormattingStyle::standard();
        s.numbersAsDigits = true;
        return s;
    }();
    return style;
}

// Built from the standard style and not from digits(), so a setting later added to digits() does
// not reach this one and has to be repeated here.
const FormattingStyle& codeLike()
{
    static const FormattingStyle style = [] {
        FormattingStyle s = FormattingStyle::standard();
        s.numbersAsDigits = true;
        s.spokenSymbols = true;
        return s;
    }();
    return style;
}

// run calls this twice, for its loop and for the total; the shared table saves building the rows
// again and keeps both counts equal.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = buildCases();
    return table;
}

// These inputs carry no expected text, as run checks nothing but their time. One that is cleaned
// wrongly but quickly passes here, so correctness has to be covered by a row in cases.
const std::vector<LongInput>& pathological()
{
    // The first two differ only in length, 3 × 200 + 1 = 601 and 3 × 2,000 + 1 = 6,001 characters.
    // Cost that grows with the length rises about tenfold between them, and cost that grows with
    // its square about a hundredfold. The others have 1,701, 3,501, 3,501 and 2,001 characters and
    // vary what joins the sounds: spaces, hyphens or nothing. The labels round the sizes; run
    // prints the counted ones.
    static const std::vector<LongInput> table {
        {"600-char backchannel run", repeated("mm ", 200)},
        {"6,000-char backchannel run", repeated("mm ", 2000)},
        {"mixed filler run", repeated("uh mm hmm mm-hmm ", 100)},
        {"blend run", repeated("mm-huh ", 500)},
        {"blend near-miss run", repeated("mhm hu ", 500)},
        {"m/h/u soup", repeated("mmhu", 500)},
    };
    return table;
}

} // namespace FormatSelfTest
