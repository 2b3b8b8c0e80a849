/*
 * Turns spoken words into written text and back, using the shared English grammars and, towards
 * written text, the user's rules too. The inverse direction labels the words, gathers each reading
 * that starts at a word, finds the cheapest way through the sentence and walks that way back to
 * build the text. The forward direction looks at one space-separated piece at a time and replaces
 * it if a grammar reads it whole. Rule edits discard the compiled rules under the mutex, and the
 * next inverse call compiles them again.
 */
#include "Platform/TextNormalization/Fst/SentenceNormalizer.h"

#include "Platform/TextNormalization/Fst/Utf8.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace itn {

namespace {

// Keeping a word costs 1; a span of k words written by a class costs its class cost plus
// kPerWord × k, so any reading beats keeping its words and one long reading beats several
// short ones.
constexpr float kKeepCost = 1.0f;
constexpr float kPerWord = 0.5f;
// Three words written by one rule cost 0.20 + 1.5 = 1.70, by two rules 1.90, and 3 when kept.
constexpr float kCustomCost = 0.20f;
// The whole-text entry has no sentence span limit, but no written form takes more words than
// this; the bound keeps the scan linear in the length of the text.
constexpr size_t kLongestReading = 64;

// One blank-separated piece, with the punctuation around the word split off. Label 0 marks a word
// in neither vocabulary, or a piece without letters or digits; no reading can start at or cross
// such a token.
struct Token
{
    std::u32string text;
    std::u32string gapBefore; // the blanks between this token and the one before
    std::u32string leading;
    std::u32string core; // lower case
    std::u32string trailing;
    int32_t label = 0;
};

// A run of blanks separates two tokens like one blank does; the runs are kept where words
// stay as they are.
std::vector<std::pair<std::u32string, std::u32string>> splitAtBlankRuns(
    const std::u32string& text, std::u32string& tail)
{
    // "a  b " gives ("", "a") and ("  ", "b") with one blank in tail. Text made of blanks alone
    // ends up wholly in tail, so it comes back unchanged.
    std::vector<std::pair<std::u32string, std::u32string>> pieces; // (blanks before, piece)
    size_t k = 0;
    while (k < text.size()) {
        const size_t gapStart = k;
        while (k < text.size() && text[k] == U' ')
            ++k;
        if (k == text.size()) {
            tail = text.substr(gapStart);
            break;
        }
        const size_t start = k;
        while (k < text.size() && text[k] != U' ')
            ++k;
        pieces.emplace_back(text.substr(gapStart, start - gapStart), text.substr(start, k - start));
    }
    return pieces;
}

// Cuts at every single space, so "a  b" gives "a", "" and "b", and joinWithSpaces restores the
// exact spacing. Empty text gives one empty piece.
std::vector<std::u32string> splitAtSpaces(const std::u32string& text)
{
    std::vector<std::u32string> pieces;
    size_t start = 0;
    for (size_t k = 0; k <= text.size(); ++k) {
        if (k == text.size() || text[k] == U' ') {
            pieces.push_back(text.substr(start, k - start));
            start = k + 1;
        }
    }
    return pieces;
}

// Punctuation is cut from the ends only: "(Don't," becomes "(", "don't" and ",". A piece without
// letters or digits goes entirely into leading and leaves the core empty.
Token spokenToken(const std::u32string& piece)
{
    Token token;
    token.text = piece;
    size_t first = 0;
    while (first < piece.size() && !isAlphanumeric(piece[first]))
        ++first;
    if (first == piece.size()) {
        token.leading = piece;
        return token;
    }
    size_t last = piece.size() - 1;
    // Needs no lower bound, because the character at first is alphanumeric and ends the scan.
    while (!isAlphanumeric(piece[last]))
        --last;
    token.leading = piece.substr(0, first);
    token.core = lowercased(piece.substr(first, last - first + 1));
    token.trailing = piece.substr(last + 1);
    return token;
}

std::u32string joinWithSpaces(const std::vector<std::u32string>& pieces)
{
    std::u32string out;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0)
            out.push_back(U' ');
        out += pieces[k];
    }
    return out;
}

// Words of a rule's spoken phrase: cut at white space, lower case.
std::vector<std::u32string> ruleWords(const std::u32string& spoken)
{
    std::vector<std::u32string> words;
    std::u32string current;
    for (char32_t c : spoken) {
        if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
            if (!current.empty())
                words.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(lowercased(c));
        }
    }
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

// The key under which a rule is stored. " New  York" and "new york" give the same key, so adding
// and removing agree whatever the case or spacing.
std::u32string normalizedPhrase(const std::u32string& spoken)
{
    return joinWithSpaces(ruleWords(spoken));
}

// One possible reading of the tokens from some start: how many it covers, its full cost including
// the per-word share, and the text that replaces them.
struct Candidate
{
    size_t length;
    float cost;
    std::u32string written;
};

} // namespace

SentenceNormalizer& SentenceNormalizer::shared()
{
    static SentenceNormalizer normalizer;
    return normalizer;
}

// Compiles the rules on first use after a change and hands out shared ownership, so a caller can
// go on with its set while another thread edits the rules. The lock is held while compiling, which
// makes edits and other callers wait.
std::shared_ptr<const RuleSet> SentenceNormalizer::currentRules()
{
    std::lock_guard lock(m_mutex);
    if (!m_compiled) {
        const EnglishGrammar& grammar = EnglishGrammar::shared();
        // Words that occur only in rules are numbered from where the grammar vocabulary stops, so
        // that a label cannot stand for two words.
        auto set = std::make_shared<RuleSet>(RuleSet {Vocabulary(grammar.vocabulary.next()), {}});
        std::vector<Fst> parts;
        for (const auto& [spoken, written] : m_rules) {
            Fst rule;
            auto state = rule.AddState();
            rule.SetStart(state);
            const std::vector<std::u32string> words = ruleWords(spoken);
            const size_t length = std::max(words.size(), written.size());
            for (size_t k = 0; k < length; ++k) {
                int32_t input = 0;
                if (k < words.size()) {
                    // The grammar's label takes precedence, as it does when inverse labels the
                    // text; with a second label of its own, the rule's word would never match.
                    input = grammar.vocabulary.find(words[k]);
                    if (input == 0)
                        input = set->vocabulary.add(words[k]);
                }
                const int32_t output = k < written.size() ? int32_t(written[k]) : 0;
                const auto next = rule.AddState();
                // Same layout as FstBuilder::cross: "new york" to "NY" gives new:N and york:Y. The
                // arcs weigh nothing, so a rule's cost comes from kCustomCost and its length
                // alone.
                rule.AddArc(state, fst::StdArc(input, output, 0.0f, next));
                state = next;
            }
            rule.SetFinal(state, fst::TropicalWeight::One());
            parts.push_back(std::move(rule));
        }
        // unite needs at least one part. Without rules the set is still stored below, which spares
        // later calls the rebuild.
        if (!parts.empty()) {
            Fst rules = unite(std::move(parts));
            optimize(rules);
            set->rules = CompiledFst(rules);
        }
        m_compiled = std::move(set);
    }
    return m_compiled;
}

// Works on the rule set fetched at the start, so edits made during the call take effect in the
// next one. Words outside the chosen readings keep their case, punctuation and blanks.
std::u32string SentenceNormalizer::inverse(const std::u32string& text, const NormalizeOptions& options)
{
    const EnglishGrammar& grammar = EnglishGrammar::shared();
    const std::shared_ptr<const RuleSet> rules = currentRules();
    const size_t maxSpan = options.maxSpanTokens == 0 ? kLongestReading : options.maxSpanTokens;

    std::u32string tail;
    std::vector<Token> tokens;
    for (auto& [gap, piece] : splitAtBlankRuns(text, tail)) {
        Token token = spokenToken(piece);
        token.gapBefore = std::move(gap);
        if (!token.core.empty()) {
            token.label = grammar.vocabulary.find(token.core);
            if (token.label == 0)
                token.label = rules->vocabulary.find(token.core);
        }
        tokens.push_back(std::move(token));
    }
    const size_t count = tokens.size();
    std::vector<int32_t> labels(count);
    for (size_t k = 0; k < count; ++k)
        labels[k] = tokens[k].label;

    // How many known words, with no punctuation between them, start at each token; counted
    // from the end so that the scan stays linear.
    std::vector<size_t> runs(count + 1, 0);
    for (size_t i = count; i-- > 0;) {
        if (labels[i] == 0)
            continue;
        // Punctuation may stand before the first and after the last word of a reading but not
        // inside it. If all words are known, "twenty, one two" gives runs 1, 2, 1, so no reading
        // crosses the comma.
        const bool joined = i + 1 < count && tokens[i].trailing.empty() && tokens[i + 1].leading.empty();
        runs[i] = 1 + (joined ? runs[i + 1] : 0);
    }

    std::vector<std::vector<Candidate>> starting(count);
    for (size_t i = 0; i < count; ++i) {
        if (labels[i] == 0)
            continue;
        const size_t run = runs[i];
        // Adds the readings one transducer offers from token i, bounded by both the run and the
        // span limit.
        auto consider = [&](const CompiledFst& fst, float cost, GrammarClass kind) {
            for (const CompiledFst::Match& match : fst.matchPrefixes(&labels[i], run, maxSpan)) {
                // These exceptions concern single words only, so "one hundred" is unaffected, and
                // a user's rule for "one" or "second" still applies.
                if (match.length == 1 && kind != GrammarClass::custom) {
                    // "second" alone is rarely the ordinal, and "one" alone rarely the
                    // figure ("one of them").
                    if (kind == GrammarClass::ordinal && options.disableBareSecond && tokens[i].core == U"second")
                        continue;
                    if (kind == GrammarClass::cardinal && tokens[i].core == U"one")
                        continue;
                }
                std::u32string written;
                for (int32_t c : match.output)
                    written.push_back(char32_t(c));
                starting[i].push_back({match.length, cost + kPerWord * float(match.length) + match.weight, written});
            }
        };
        for (const ClassGrammar& grammarClass : grammar.classes) {
            if (grammarClass.kind == GrammarClass::compoundYear && !options.concatCompoundNumbers)
                continue;
            consider(grammarClass.spokenToWritten, grammarClass.cost, grammarClass.kind);
        }
        consider(rules->rules, kCustomCost, GrammarClass::custom);
    }

    constexpr float kUnreached = std::numeric_limits<float>::infinity();
    // best[n] is the lowest cost of the first n tokens, from[n] is where the last step to n began,
    // and choice[n] is the reading used for that step, or null if a word was kept. The pointers
    // refer into starting, which must not change from here on.
    std::vector<float> best(count + 1, kUnreached);
    std::vector<const Candidate*> choice(count + 1, nullptr);
    std::vector<size_t> from(count + 1, 0);
    best[0] = 0;
    // Steps only lead forward, so best[i] is settled when the loop reaches i, and keeping a word
    // makes every position reachable. For two words covered by one custom rule, best[2] drops from
    // 2 to 1.20 and from[2] is 0.
    for (size_t i = 0; i < count; ++i) {
        // The strict comparison lets the step found first win a tie. A longer reading from further
        // left may already have set this entry, which is why choice is cleared too.
        if (best[i] + kKeepCost < best[i + 1]) {
            best[i + 1] = best[i] + kKeepCost;
            choice[i + 1] = nullptr;
            from[i + 1] = i;
        }
        for (const Candidate& candidate : starting[i]) {
            const size_t end = i + candidate.length;
            if (best[i] + candidate.cost < best[end]) {
                best[end] = best[i] + candidate.cost;
                choice[end] = &candidate;
                from[end] = i;
            }
        }
    }

    std::vector<std::u32string> pieces;
    // Runs from the last token to the first, so the pieces come out in reverse and are joined
    // backwards below.
    for (size_t end = count; end > 0; end = from[end]) {
        const size_t start = from[end];
        const Token& first = tokens[start];
        // A reading keeps the punctuation at its outer edges and drops the blanks between its
        // words: "(twenty one)." written as 21 becomes "(21).".
        if (choice[end])
            pieces.push_back(first.gapBefore + first.leading + choice[end]->written + tokens[end - 1].trailing);
        else
            pieces.push_back(first.gapBefore + first.text);
    }
    std::u32string out;
    for (size_t k = pieces.size(); k-- > 0;)
        out += pieces[k];
    return out + tail;
}

// Replaces a piece by the cheapest verbalization of its core and leaves it as it is if there is
// none. The user's rules play no part here. The limit counts the words produced, and 0 lifts it.
std::u32string SentenceNormalizer::forward(const std::u32string& text, size_t maxSpanTokens)
{
    static const std::u32string kOpening = U"([{\"'“‘";
    static const std::u32string kClosing = U".,;:!?)]}\"'”’";
    const EnglishGrammar& grammar = EnglishGrammar::shared();
    const size_t limit = maxSpanTokens == 0 ? std::numeric_limits<size_t>::max() : maxSpanTokens;

    std::vector<std::u32string> pieces;
    for (const std::u32string& piece : splitAtSpaces(text)) {
        size_t first = 0;
        // Opening marks are stripped first and the second scan stops at first, so a piece of
        // nothing but quotes has an empty core and is kept.
        while (first < piece.size() && kOpening.find(piece[first]) != std::u32string::npos)
            ++first;
        size_t end = piece.size();
        while (end > first && kClosing.find(piece[end - 1]) != std::u32string::npos)
            --end;
        const std::u32string core = piece.substr(first, end - first);
        std::vector<int32_t> labels(core.begin(), core.end());
        float bestCost = std::numeric_limits<float>::infinity();
        std::vector<int32_t> bestWords;
        for (const ClassGrammar& grammarClass : grammar.classes) {
            if (core.empty() || grammarClass.writtenToSpoken.isEmpty())
                continue;
            for (const CompiledFst::Match& match :
                grammarClass.writtenToSpoken.matchPrefixes(labels.data(), labels.size(), labels.size())) {
                const float cost = grammarClass.cost + match.weight;
                // The reading must cover the whole core: for "10kg", a match on "10" alone is
                // refused. As accepted readings all cover the same characters, no per-word share
                // is added to the cost.
                if (match.length == labels.size() && cost < bestCost && match.output.size() <= limit) {
                    bestCost = cost;
                    bestWords = match.output;
                }
            }
        }
        if (bestWords.empty()) {
            pieces.push_back(piece);
            continue;
        }
        std::u32string spoken = piece.substr(0, first);
        for (size_t k = 0; k < bestWords.size(); ++k) {
            if (k > 0)
                spoken.push_back(U' ');
            spoken += grammar.vocabulary.word(bestWords[k]);
        }
        pieces.push_back(spoken + piece.substr(end));
    }
    return joinWithSpaces(pieces);
}

// Returns false if the phrase holds nothing but white space. A phrase that is already present gets
// the new written form.
bool SentenceNormalizer::addRule(const std::u32string& spoken, const std::u32string& written)
{
    const std::u32string phrase = normalizedPhrase(spoken);
    if (phrase.empty())
        return false;
    std::lock_guard lock(m_mutex);
    m_rules[phrase] = written;
    // Only drops this reference; a running inverse call holds its own, and the next call compiles
    // afresh.
    m_compiled.reset();
    return true;
}

// An unknown phrase returns false and leaves the compiled set in place, since nothing has changed.
bool SentenceNormalizer::removeRule(const std::u32string& spoken)
{
    std::lock_guard lock(m_mutex);
    if (m_rules.erase(normalizedPhrase(spoken)) == 0)
        return false;
    m_compiled.reset();
    return true;
}

void SentenceNormalizer::clearRules()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
    m_compiled.reset();
}

size_t SentenceNormalizer::ruleCount()
{
    std::lock_guard lock(m_mutex);
    return m_rules.size();
}

} // namespace itn
