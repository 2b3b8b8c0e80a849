// Time per sentence of the text-normalization library for each grammar class, and how the
// library and the normalizer grow with 5,000-word inputs (the time per word must stay flat).
// Run: build/bench/TextNormalization/bench_text_normalization [rounds]

#include "Engine/Formatting/ITN/InverseTextNormalizer.h"
#include "Platform/TextNormalization/TextProcessing.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The sentences of one class are timed together, and the sum is divided by their number, so
// classes with one sentence and with two can be compared. The list must not be empty.
struct ClassSentences
{
    const char* name;
    QStringList sentences;
};

// The table is built at the first call and kept, and the caller fetches it outside the timed body,
// so its construction is not part of any figure.
const std::vector<ClassSentences>& classes()
{
    static const std::vector<ClassSentences> table {
        {"cardinal", {"we counted two hundred fifty thousand and six ballots", "minus forty two below"}},
        {"ordinal", {"she finished twenty first in the race", "the one hundredth visitor"}},
        {"decimal", {"the budget is one point five million", "pi is three point one four one five nine"}},
        {"fraction", {"add one half of the sugar", "three quarters of them agreed"}},
        {"money", {"five thousand five hundred and fifty five dollars and twenty cents", "fifty rupees each"}},
        {"measure", {"we walked five kilometers today", "it was seventy two degrees fahrenheit"}},
        {"date", {"her birthday is march third nineteen ninety", "on the third of june"}},
        {"time", {"the flight is at fourteen thirty", "see you at quarter past one pm"}},
        {"telephone", {"my number is five five five eight six seven five three zero nine"}},
        {"electronic", {"visit w w w dot example dot com slash docs"}},
        {"whitelist", {"ask mister smith about it"}},
        {"prose", {"i think we should ship on friday and see what happens next"}},
    };
    return table;
}

// One timer spans all rounds and the mean is returned, which keeps the cost of reading the clock
// out of short bodies. Rounds must be at least 1, as the sum is divided by it.
double microseconds(const std::function<void()>& body, int rounds)
{
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        body();
    return double(timer.nsecsElapsed()) / 1000.0 / double(rounds);
}

// Words are counted as spaces plus one, so a piece needs single spaces and none at its ends. Only
// whole pieces are used: nine words into 1,250 gives 138 copies, or 1,242 words.
QString repeatedWords(const QString& piece, int words)
{
    const int perPiece = int(piece.count(QLatin1Char(' ')) + 1);
    QStringList parts;
    for (int k = 0; k < words / perPiece; ++k)
        parts << piece;
    return parts.join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is not a number reads as 0 and is raised to 1, so the division by the rounds
    // holds.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    // One untimed call to each entry, so that whatever they set up on first use does not fall into
    // the first figure.
    TextProcessing::normalizeSentence(QStringLiteral("twenty five"));
    InverseTextNormalizer::apply(QStringLiteral("five"), true);

    std::printf("library, µs per sentence:\n");
    for (const ClassSentences& grammarClass : classes()) {
        const double total = microseconds(
            [&] {
                for (const QString& s : grammarClass.sentences)
                    TextProcessing::normalizeSentence(s);
            },
            rounds);
        // A total of 40 µs for a class of two sentences is printed as 20.
        std::printf("  %-11s %8.1f\n", grammarClass.name, total / double(grammarClass.sentences.size()));
    }

    const std::vector<std::pair<const char*, QString>> inputs {
        {"number words", QStringLiteral("one two three four five six seven eight nine")},
        {"amounts", QStringLiteral("twenty five thousand dollars and")},
        {"blocked words", QStringLiteral("the first one and the second one")},
        {"prose", QStringLiteral("so we should move the meeting on friday")},
    };
    std::printf("long inputs, µs per word at 1,250 / 5,000 words (flat means linear):\n");
    for (const auto& [name, piece] : inputs) {
        for (const auto& [entry, run] : std::vector<std::pair<const char*, std::function<void(const QString&)>>> {
                 {"sentence", [](const QString& t) { TextProcessing::normalizeSentence(t); }},
                 {"whole text", [](const QString& t) { TextProcessing::normalize(t); }},
                 {"normalizer", [](const QString& t) { InverseTextNormalizer::apply(t, true); }},
             }) {
            const QString small = repeatedWords(piece, 1250);
            const QString large = repeatedWords(piece, 5000);
            // Long inputs get a tenth of the rounds, but at least one: 20 gives 2, and 5 gives 1.
            const int longRounds = std::max(1, rounds / 10);
            // Both times are divided by their word count. Linear work gives two equal figures,
            // while work that grows with the square of the length would show four times as much in
            // the second.
            const double smallTime = microseconds([&] { run(small); }, longRounds) / 1250.0;
            const double largeTime = microseconds([&] { run(large); }, longRounds) / 5000.0;
            std::printf("  %-13s %-10s %8.2f %8.2f\n", name, entry, smallTime, largeTime);
        }
    }
    return 0;
}
