// Time per sentence of the rule-based formatter (over the format self-test rows and over
// 1,000 long generated dictations) and of the text-normalization library.
// Run: build/bench/Formatting/bench_formatting [rounds]

#include "Engine/Formatting/DeterministicFormatter.h"
#include "Engine/Personalization/FormattingStyle.h"
#include "Eval/FormatSelfTest.h"
#include "Platform/TextNormalization/TextProcessing.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

// Long dictations built from prose, fillers, spoken numbers, symbols and addresses.
std::vector<QString> longDictations(int count)
{
    // Pieces hold from one to several words, so the number of pieces in a dictation is not its
    // number of words.
    const QStringList pieces {"so I think we should", "um", "uh,", "mm-hmm.", "move the meeting to", "eight thirty",
        "on the twenty first", "and send", "twenty five thousand dollars", "to the vendor.", "new line",
        "the code is zero zero seven", "call five five five one two one two", "mira at gmail dot com",
        "for a period of time", "localhost colon three thousand", "five percent", "the first one", "no one came",
        "three point one four", "new paragraph", "that was, um, great!", "it weighs 3.5 kg", "open notes dot txt",
        "we need two lakh fifty thousand rupees", "hmm", "okay.", "please reply to theo at outlook dot com.",
        "in nineteen eighty four", "one hundred and one dalmatians"};
    // A fixed seed gives the same dictations on every run, which keeps the figures of two runs
    // comparable.
    QRandomGenerator random(12);
    std::vector<QString> result;
    for (int k = 0; k < count; ++k) {
        QStringList words;
        // bounded(40) gives 0 to 39, so a dictation has 40 to 79 pieces.
        const int length = 40 + int(random.bounded(40));
        for (int w = 0; w < length; ++w)
            words << pieces[int(random.bounded(pieces.size()))];
        result.push_back(words.join(' '));
    }
    return result;
}

// Times all rounds with one clock reading and divides afterwards, so the clock's own cost is not
// paid per item. The body must go through all the items once per call, and neither count may be 0.
// For example, 5 rounds over 1,000 items in 2 s come to 2,000,000 µs / 1,000 / 5 = 400 µs.
template <typename Body> double microsecondsPer(int items, int rounds, Body body)
{
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < rounds; ++r)
        body();
    return double(timer.nsecsElapsed()) / 1000.0 / double(items) / double(rounds);
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    // This has to be the first use of the library in the process: an earlier call would build the
    // grammars outside this timer, and the printed figure would be that of an ordinary call.
    QElapsedTimer firstCall;
    firstCall.start();
    TextProcessing::normalizeSentence(QStringLiteral("twenty five"));
    std::printf("library: grammars built on first call in %.1f ms\n", double(firstCall.nsecsElapsed()) / 1e6);
    // One untimed call, so that whatever the formatter sets up on first use does not fall into the
    // first measurement.
    DeterministicFormatter::clean(QStringLiteral("five"), FormatSelfTest::digits(), {}, false);

    const auto& cases = FormatSelfTest::cases();
    // Each row runs with its own style and saved addresses, so this figure is a mean over mixed
    // settings.
    const double perCase = microsecondsPer(int(cases.size()), rounds, [&] {
        for (const auto& c : cases)
            DeterministicFormatter::clean(c.input, c.style, c.savedAddresses, false);
    });
    std::printf("formatter: %.1f µs per sentence over the %zu self-test rows\n", perCase, cases.size());

    const std::vector<QString> dictations = longDictations(1000);
    // Counts words as spaces plus one, which holds because the pieces are joined with single
    // spaces. It serves only for the average in the printed line.
    size_t words = 0;
    for (const QString& d : dictations)
        words += size_t(d.count(' ') + 1);
    // Both styles run over the same texts, so a difference between the two figures comes from the
    // style.
    for (const auto& [name, style] : {std::pair {"standard", FormattingStyle::standard()},
             std::pair {"digits and symbols", FormatSelfTest::codeLike()}}) {
        const double perDictation = microsecondsPer(int(dictations.size()), rounds, [&] {
            for (const QString& d : dictations)
                DeterministicFormatter::clean(d, style, {"theo@outlook.com"}, false);
        });
        std::printf("formatter (%s): %.1f µs per long dictation (1,000 dictations, %.0f words each on average)\n", name,
            perDictation, double(words) / double(dictations.size()));
    }

    // The inputs are copied out first, so that the timed loop below holds nothing but library
    // calls.
    std::vector<QString> sentences;
    for (const auto& c : cases)
        sentences.push_back(c.input);
    const double perSentence = microsecondsPer(int(sentences.size()), rounds, [&] {
        for (const QString& s : sentences)
            TextProcessing::normalizeSentence(s);
    });
    std::printf("library: %.1f µs per sentence over the %zu self-test inputs\n", perSentence, sentences.size());
    // The same dictations as in the formatter runs above, so the library's cost can be set beside
    // the formatter's for the same text.
    const double perLong = microsecondsPer(int(dictations.size()), rounds, [&] {
        for (const QString& d : dictations)
            TextProcessing::normalizeSentence(d);
    });
    std::printf("library: %.1f µs per long dictation\n", perLong);
    return 0;
}
