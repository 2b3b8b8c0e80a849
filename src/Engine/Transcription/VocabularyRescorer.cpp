/*
 * Turns a transcript, its word timings and a list of custom terms into scored replacement
 * proposals and a rewritten text. Each pass groups the timings into words, finds those words in
 * the transcript, picks candidate spans by spelling or spotting, scores each span as heard and as
 * the term, and lets the larger gains win where spans overlap. The aligned and token-level passes
 * share selection and decision and differ in the scoring function they hand over. A pass ahead of
 * the final one runs only selection and scoring, to fill the memos. Words, terms and spellings are
 * addressed by place throughout, so their orders must stay in step.
 */
#include "Engine/Transcription/VocabularyRescorer.h"

#include "Engine/Transcription/AcousticTermTokenizer.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/ReplacementAcceptance.h"
#include "Engine/Vocabulary/TermSimilarity.h"
#include "Platform/AudioDevice/SampleRate.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/TaskScope.h"
#include "Platform/Foundation/Text.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>

namespace {

struct Candidate
{
    // `first` is a place in the pass's word list, and `term` a place in both the context's terms
    // and their spellings. The last word of the span is `first + count - 1`, so `count` is at
    // least 1.
    int first = 0;
    int count = 0;
    int term = 0;
    // For a spotted candidate this may lie below the minimum similarity, as having been heard is
    // enough to be offered.
    double similarity = 0;
    bool spotted = false;
};

// Where each word stands in the transcript, so that a span is cut out exactly as written.
std::vector<std::pair<qsizetype, qsizetype>> wordOffsets(
    const QString& transcript, const std::vector<ConfidenceWord>& words)
{
    std::vector<std::pair<qsizetype, qsizetype>> offsets;
    // The search moves on past each word found, so a repeated word gets its own occurrence: in
    // "the cat the" the words stand at 0 to 3, 4 to 7 and 8 to 11.
    qsizetype cursor = 0;
    for (const ConfidenceWord& word : words) {
        const qsizetype at = transcript.indexOf(word.text, cursor);
        // One word that cannot be found makes all offsets useless, since places in the list would
        // no longer match the words. The callers take the empty list as a reason to change
        // nothing, and a transcript without words ends the same way.
        if (at < 0)
            return {};
        offsets.emplace_back(at, at + word.text.size());
        cursor = at + word.text.size();
    }
    return offsets;
}

// Maps a gain of any size into 0 to 1, so that it can be mixed with a similarity: 0 gives 0.5, 2
// gives about 0.88.
float logistic(float value)
{
    return 1.0f / (1.0f + std::exp(-value));
}

// Squished characters by number, the same number for the same character, so that spellings
// compare as numbers.
using Characters = std::vector<int>;

// One term's spelling as the candidate search compares it, made once per rescorer.
struct TermSpelling
{
    QString squished;
    // Squished too short, the term is never proposed.
    bool proposable = false;
    // The most words of its text or an alias.
    qsizetype longestWords = 0;
    // The squished characters of its text, then of each alias.
    std::vector<Characters> characters;
};

// The spellings of a rescorer's terms, by place, and the numbers of their characters.
struct TermSpellings
{
    QHash<QString, int> characterNumbers;
    std::vector<TermSpelling> terms;

    // Numbers run from 0 in the order in which characters first appear, the map's size being the
    // next free one. Add all terms before any span is looked up: a span's characters looked up
    // earlier would keep -1 for a character that a later term brings in.
    Characters numbered(const QString& squished)
    {
        Characters characters;
        for (const QString& character : Text::graphemes(squished)) {
            auto number = characterNumbers.constFind(character);
            if (number == characterNumbers.constEnd())
                number = characterNumbers.insert(character, int(characterNumbers.size()));
            characters.push_back(number.value());
        }
        return characters;
    }

    // A character no term has never equals a term's, whichever it is.
    Characters lookedUp(const QStringList& squishedCharacters) const
    {
        Characters characters;
        for (const QString& character : squishedCharacters)
            characters.push_back(characterNumbers.value(character, -1));
        return characters;
    }

    // Appends at the end, so calling it in the order of the context's terms is what makes a term's
    // place valid here too. A term too short to be proposed is added as well, or the places after
    // it would shift.
    void add(const VocabularyTerm& term, int minimumTermLength)
    {
        TermSpelling spelling;
        spelling.squished = TermSimilarity::squish(term.text);
        // The length counts the string's UTF-16 units, not the graphemes that are numbered for
        // comparison.
        spelling.proposable = spelling.squished.size() >= minimumTermLength;
        spelling.longestWords = TermSimilarity::normalizedWords(term.text).size();
        spelling.characters.push_back(numbered(spelling.squished));
        for (const QString& alias : term.aliases.value_or(QStringList {})) {
            spelling.longestWords = std::max(spelling.longestWords, TermSimilarity::normalizedWords(alias).size());
            spelling.characters.push_back(numbered(TermSimilarity::squish(alias)));
        }
        terms.push_back(std::move(spelling));
    }
};

// The closest of the term's text and its aliases counts, so a span that resembles only an alias
// still scores high for the term.
double bestSimilarity(const Characters& span, const TermSpelling& term)
{
    double best = 0;
    for (const Characters& characters : term.characters)
        best = std::max(best, TermSimilarity::characterSimilarity(span, characters));
    return best;
}

// Whether a span of `length` characters can be as similar as `minimum` to the term: an edit
// distance is never below the difference in length.
bool mayReach(qsizetype length, const TermSpelling& term, double minimum)
{
    // A cheap test on lengths alone before the edit distance is computed. With a minimum of 0.4, a
    // span of 3 characters against a spelling of 10 can reach at most 1 - 7/10 = 0.3 and is ruled
    // out, while against one of 5 it could reach 0.6. An empty side counts as 0.
    return std::any_of(term.characters.begin(), term.characters.end(), [&](const Characters& characters) {
        const auto other = qsizetype(characters.size());
        const double bound = length == 0 || other == 0
            ? 0.0
            : 1.0 - double(std::abs(length - other)) / double(std::max(length, other));
        return bound >= minimum;
    });
}

// The spans to align, the closest spellings first; of the spans ending before word `fromWord`
// none. One candidate per span: the term it resembles most, a spotted term before an unspotted.
std::vector<Candidate> selectCandidates(const VocabularyContext& context, const TermSpellings& spellings,
    const std::vector<ConfidenceWord>& words, const std::function<QString(int, int)>& spanText,
    const std::vector<KeyphraseSpot>& spots, double minimumSimilarity, int fromWord, SpanSimilarityMemo* similarities)
{
    // Each span's squished form and kept similarities, made once per pass.
    struct Span
    {
        bool made = false;
        QString squished;
        Characters characters;
        // Points into the similarity memo, one value per term by place, for the whole pass. The
        // memo must therefore leave these values where they are while other texts are added.
        std::vector<double>* kept = nullptr;
    };
    const size_t wordCount = words.size();
    // One row per span length, one column per first word: among 10 words, the span of 2 words from
    // word 3 is at 1 * 10 + 3 = 13. The table is never resized during the pass, so references to
    // its entries stay valid while others are filled in.
    std::vector<Span> spans(wordCount * wordCount);
    const auto spanAt = [&](int first, int count) -> Span& {
        Span& span = spans[size_t(count - 1) * wordCount + size_t(first)];
        if (!span.made) {
            span.made = true;
            const QString text = spanText(first, count);
            span.squished = TermSimilarity::squish(text);
            span.characters = spellings.lookedUp(Text::graphemes(span.squished));
            if (similarities)
                span.kept = &similarities->similarities(text, size_t(context.terms.size()));
        }
        return span;
    };
    // NaN in the memo marks a similarity not yet computed. What is computed here is written back,
    // so a later pass with the same memo and the same span text can skip the edit distance.
    const auto similarityOf = [&](Span& span, int t) {
        double* kept = span.kept ? &(*span.kept)[size_t(t)] : nullptr;
        if (kept && !std::isnan(*kept))
            return *kept;
        const double similarity = bestSimilarity(span.characters, spellings.terms[size_t(t)]);
        if (kept)
            *kept = similarity;
        return similarity;
    };
    // In the order heard.
    QHash<QString, std::vector<const KeyphraseSpot*>> spotsByTerm;
    for (const KeyphraseSpot& spot : spots)
        spotsByTerm[spot.term].push_back(&spot);
    std::map<std::pair<int, int>, Candidate> bySpan;
    const auto offer = [&](const Candidate& candidate) {
        // A span that already matches the term once both are squished has nothing to gain. Only
        // the term's own text is compared, so a span spelled like an alias remains a candidate and
        // can be rewritten as the term.
        if (spanAt(candidate.first, candidate.count).squished == spellings.terms[size_t(candidate.term)].squished)
            return;
        auto [place, added] = bySpan.try_emplace({candidate.first, candidate.count}, candidate);
        // Spotting outranks any similarity: a spotted term at 0.3 displaces an unspotted one at
        // 0.9. On a full tie the term earlier in the context stays.
        if (!added
            && std::tie(candidate.spotted, candidate.similarity)
                > std::tie(place->second.spotted, place->second.similarity))
            place->second = candidate;
    };
    for (int t = 0; t < int(context.terms.size()); ++t) {
        const VocabularyTerm& term = context.terms[t];
        const TermSpelling& spelling = spellings.terms[size_t(t)];
        if (!spelling.proposable)
            continue;
        // One word more than the longest spelling is tried, as a term is often heard broken into
        // more words: a term of two words is compared with spans of up to three.
        const int widest = std::min(int(words.size()), int(spelling.longestWords) + 1);
        for (int count = 1; count <= widest; ++count) {
            // Starts at the first span whose last word is `fromWord` or later. With `fromWord` 5
            // and 3 words per span, that is word 3, covering words 3 to 5.
            for (int first = std::max(0, fromWord - count + 1); first + count <= int(words.size()); ++first) {
                Span& span = spanAt(first, count);
                if (!mayReach(qsizetype(span.characters.size()), spelling, minimumSimilarity))
                    continue;
                const double similarity = similarityOf(span, t);
                if (similarity >= minimumSimilarity)
                    offer(Candidate {first, count, t, similarity, false});
            }
        }
        // Spots are matched by the term's text, not by its place, so terms sharing one text share
        // their spots.
        for (const KeyphraseSpot* spot : spotsByTerm.value(term.text)) {
            int first = -1;
            int last = -1;
            for (int w = 0; w < int(words.size()); ++w) {
                // The word and the spot must truly overlap; a word that ends exactly where the
                // spot starts is not part of it.
                if (words[w].start < spot->end && words[w].end > spot->start) {
                    first = first < 0 ? w : first;
                    last = w;
                }
            }
            // The span takes in all words from the first to the last one touched, however many
            // there are and however little they resemble the term. A spot that falls between words
            // touches none and is dropped.
            if (first >= 0 && last >= fromWord)
                offer(Candidate {first, last - first + 1, t, similarityOf(spanAt(first, last - first + 1), t), true});
        }
    }
    std::vector<Candidate> candidates;
    for (const auto& [span, candidate] : bySpan)
        candidates.push_back(candidate);
    // Spotted candidates come before all others, and similarity orders each group. The map hands
    // the spans over in transcript order and the sort is stable, so ties keep that order and the
    // cut below gives the same result every time.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.spotted, a.similarity) > std::tie(b.spotted, b.similarity);
    });
    if (candidates.size() > size_t(VocabularyRescorer::kMaximumCandidates))
        candidates.resize(size_t(VocabularyRescorer::kMaximumCandidates));
    return candidates;
}

// How well words fit the stretch of the recording from `start` to `end` seconds; absent when they
// cannot be fitted there.
using SpanScore = std::function<std::optional<float>(double start, double end, const QString& words)>;

// Scores each candidate's span as transcribed and as the term, recommends the spans the term fits
// better, the larger gain of overlapping ones, and rewrites the transcript with them.
RescoringOutput decide(const VocabularyContext& context, const QString& transcript,
    const std::vector<ConfidenceWord>& words, const std::vector<std::pair<qsizetype, qsizetype>>& offsets,
    const std::vector<Candidate>& candidates, const SpanScore& align, const TermTokenizer& tokenizer, float weight,
    double margin)
{
    RescoringOutput output {transcript, {}, false};
    const auto spanText = [&](int first, int count) {
        return transcript.mid(offsets[first].first, offsets[first + count - 1].second - offsets[first].first);
    };
    struct Scored
    {
        Candidate candidate;
        RescoringResult result;
        float gain = 0;
    };
    // Pointers into this vector are taken below, so it must neither grow nor be reordered between
    // the ranking by gain and the end of the overlap check.
    std::vector<Scored> scored;
    for (const Candidate& candidate : candidates) {
        const VocabularyTerm& term = context.terms[candidate.term];
        const QString span = spanText(candidate.first, candidate.count);
        const double start = words[candidate.first].start - margin;
        const double end = words[candidate.first + candidate.count - 1].end + margin;
        const std::optional<float> original = align(start, end, span);
        // Without a score for the words as heard there is nothing to compare with, so the span
        // leaves no result at all. If only the term fails to fit, a result with a reason and no
        // replacement score is kept.
        if (!original)
            continue;
        Scored entry {candidate, RescoringResult {RescoringProposal {span, *original, term.text, std::nullopt}}, 0};
        const std::optional<float> acoustic = align(start, end, term.text);
        if (!acoustic) {
            entry.result.reason = QStringLiteral("the term does not fit the audio");
            scored.push_back(entry);
            continue;
        }
        // The bias the acceptance rules take off again.
        const float bias = -ReplacementAcceptance::unbiasedReplacementScore(0.0f, term, tokenizer, weight);
        const float boosted = *acoustic + bias;
        entry.result.proposal.replacementScore = boosted;
        entry.gain = boosted - *original;
        // With alpha 0.5, similarity 0.6, the original at -20, the term at -22 and a bias of 3,
        // the gain is 1, its logistic about 0.73, and the combined confidence 0.3 + 0.37 = 0.67.
        // At a similarity of 0.4, a threshold of 0.5 asks for a gain of about 0.41.
        const float combined
            = context.alpha * float(candidate.similarity) + (1.0f - context.alpha) * logistic(entry.gain);
        // The minimum is held against the plain acoustic difference, so the bias cannot lift a
        // term over it; the next test uses the gain with the bias included.
        if (*acoustic - *original < context.minimumCtcScore)
            entry.result.reason = QStringLiteral("acoustic score below the minimum");
        else if (entry.gain <= 0)
            entry.result.reason = QStringLiteral("the original fits better");
        else if (combined < context.minimumCombinedConfidence)
            entry.result.reason = QStringLiteral("combined confidence too low");
        else
            entry.result.shouldReplace = true;
        scored.push_back(entry);
    }

    // Of overlapping recommendations the larger gain wins.
    std::vector<Scored*> byGain;
    for (Scored& entry : scored)
        byGain.push_back(&entry);
    // The choice is greedy, not the best total: a wide span with gain 3 shuts out two spans inside
    // it with gain 2 each. Equal gains keep the candidates' order, spotted and closer spellings
    // first.
    std::stable_sort(byGain.begin(), byGain.end(), [](const Scored* a, const Scored* b) { return a->gain > b->gain; });
    std::vector<bool> taken(words.size(), false);
    for (Scored* entry : byGain) {
        if (!entry->result.shouldReplace)
            continue;
        const int first = entry->candidate.first;
        const int end = first + entry->candidate.count;
        // Only spans that were accepted mark their words, so a rejected proposal never blocks
        // another.
        if (std::any_of(taken.begin() + first, taken.begin() + end, [](bool t) { return t; })) {
            entry->result.shouldReplace = false;
            entry->result.reason = QStringLiteral("overlaps a better span");
            continue;
        }
        std::fill(taken.begin() + first, taken.begin() + end, true);
        entry->result.reason = QStringLiteral("the term fits better");
    }

    // Puts the results in transcript order, which the backward replacement below relies on. It may
    // move the entries only now that the pointers to them are no longer used.
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
        return std::tie(a.candidate.first, a.candidate.count) < std::tie(b.candidate.first, b.candidate.count);
    });
    // Replaced from the end, so that the offsets of earlier words stay right.
    for (auto entry = scored.rbegin(); entry != scored.rend(); ++entry) {
        if (!entry->result.shouldReplace)
            continue;
        const qsizetype from = offsets[entry->candidate.first].first;
        const qsizetype to = offsets[entry->candidate.first + entry->candidate.count - 1].second;
        output.text.replace(from, to - from, *entry->result.proposal.replacement);
    }
    // The results are moved out only after the text is rewritten, because the rewriting reads the
    // replacement from each of them.
    for (Scored& entry : scored)
        output.results.push_back(std::move(entry.result));
    output.wasModified = output.text != transcript;
    return output;
}

} // namespace

// Wraps the file-local spelling type, so that the header can name it without knowing its contents.
struct VocabularyRescorer::Spellings
{
    TermSpellings spellings;
};

VocabularyRescorer::VocabularyRescorer(std::shared_ptr<TermAcoustics> acoustics, VocabularyContext context)
    : m_acoustics(std::move(acoustics))
    , m_context(std::move(context))
{
    // Reads the stored context, as the parameter has already been moved from. The spellings are
    // built once and then shared as const; they hold good only while the context's terms keep
    // their order and text.
    auto spellings = std::make_shared<Spellings>();
    for (const VocabularyTerm& term : m_context.terms)
        spellings->spellings.add(term, m_context.minimumTermLength);
    m_spellings = std::move(spellings);
}

std::vector<CtcKeyword> VocabularyRescorer::keywords() const
{
    std::vector<CtcKeyword> keywords;
    // A term without token ids still gets a keyword, with an empty id list, so the keywords stand
    // in the same order as the terms.
    for (const VocabularyTerm& term : m_context.terms)
        keywords.push_back(CtcKeyword {term.text, term.tokenIds.value_or(std::vector<int> {})});
    return keywords;
}

// The calling thread works along with the helpers, and all of them take from one queue. Nothing is
// returned: the scores reach the caller through the memo, which several threads use at once.
void VocabularyRescorer::alignAll(std::span<const float> samples, const std::vector<SpanAlignment>& spans,
    int alignmentsAtOnce, AlignmentMemo& memo) const
{
    // One alignment at a time from the queue, the longest slices first so that the decoders end
    // together; a span's term follows once its words fit, as the pass asks for it only then.
    struct Queue
    {
        std::mutex mutex;
        std::condition_variable changed;
        // Span places, and whether it is the term's turn.
        std::deque<std::pair<size_t, bool>> waiting;
        // Alignments being computed right now, each of which may still add a term's turn to the
        // queue.
        int running = 0;
        std::exception_ptr failure;
    } queue;
    std::vector<size_t> longestFirst(spans.size());
    std::iota(longestFirst.begin(), longestFirst.end(), size_t(0));
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
        [&spans](size_t a, size_t b) { return spans[a].end - spans[a].start > spans[b].end - spans[b].start; });
    for (const size_t place : longestFirst)
        queue.waiting.emplace_back(place, false);
    const auto work = [&] {
        std::unique_lock lock(queue.mutex);
        for (;;) {
            // An empty queue is not yet the end. With one span left and two workers, the second
            // waits while the first aligns the words, because the term's turn may follow; only an
            // empty queue with nothing running lets it leave.
            queue.changed.wait(lock, [&] { return queue.failure || !queue.waiting.empty() || queue.running == 0; });
            if (queue.failure || queue.waiting.empty())
                return;
            const auto [place, termsTurn] = queue.waiting.front();
            queue.waiting.pop_front();
            ++queue.running;
            // The lock is released while aligning, or the workers would run one after another.
            lock.unlock();
            std::optional<float> score;
            std::exception_ptr failure;
            try {
                const SpanAlignment& span = spans[place];
                score = memo.score(*m_acoustics, samples, span.start, span.end, termsTurn ? span.term : span.words);
            } catch (...) {
                // The exception is carried out of the worker by hand. The first one is kept, makes
                // each worker stop before its next alignment, and is rethrown on the calling
                // thread.
                failure = std::current_exception();
            }
            lock.lock();
            // The count goes down and the term's turn goes in under the same lock, so no worker
            // can see an empty queue with nothing running while a turn is still to be added.
            --queue.running;
            if (failure && !queue.failure)
                queue.failure = failure;
            // Tests whether there is a score, not its value, so a score of 0 counts as a fit. The
            // turn goes to the front, ahead of spans not yet begun.
            if (score && !termsTurn)
                queue.waiting.emplace_front(place, true);
            queue.changed.notify_all();
        }
    };
    TaskScope helpers;
    std::vector<Task<void>> others;
    // One helper fewer than the alignments allowed, as the caller is a worker too, and no more
    // workers than spans: with 4 allowed and 2 spans, one helper starts. Without spans none starts
    // and the work ends at once.
    for (int helper = 1; helper < alignmentsAtOnce && size_t(helper) < spans.size(); ++helper)
        others.push_back(Task<void>::start(helpers, work));
    work();
    // All helpers must be done before the function returns or throws, since they work on the queue
    // and the spans in this stack frame.
    for (const Task<void>& other : others)
        other.wait();
    if (queue.failure)
        std::rethrow_exception(queue.failure);
}

RescoringOutput VocabularyRescorer::rescore(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> samples, const std::vector<KeyphraseSpot>& spots, float weight, double margin,
    double minimumSimilarity, AlignmentMemo* memo, SpanSimilarityMemo* similarities, int alignmentsAtOnce) const
{
    RescoringOutput output {transcript, {}, false};
    const std::vector<ConfidenceWord> words = ParakeetTranscriber::confidenceWords(tokenTimings);
    const auto offsets = wordOffsets(transcript, words);
    if (offsets.empty())
        return output;
    const auto spanText = [&](int first, int count) {
        return transcript.mid(offsets[first].first, offsets[first + count - 1].second - offsets[first].first);
    };
    const std::vector<Candidate> candidates = selectCandidates(
        m_context, m_spellings->spellings, words, spanText, spots, minimumSimilarity, 0, similarities);
    AlignmentMemo passMemo;
    // Parallel alignments hand their scores on through a memo, so without the caller's one a memo
    // for this pass takes its place. It is declared out here because the scoring function below
    // still reads it.
    if (!memo && alignmentsAtOnce > 1)
        memo = &passMemo;
    if (alignmentsAtOnce > 1) {
        std::vector<SpanAlignment> spans;
        // Start, end and texts are formed exactly as the decision step forms them, so that it asks
        // for the very alignments made here. A change to the margin or the span text must be made
        // in both places, and in the pass that aligns ahead.
        for (const Candidate& candidate : candidates)
            spans.push_back(SpanAlignment {words[candidate.first].start - margin,
                words[candidate.first + candidate.count - 1].end + margin, spanText(candidate.first, candidate.count),
                m_context.terms[candidate.term].text});
        alignAll(samples, spans, alignmentsAtOnce, *memo);
    }
    const auto align = [&](double start, double end, const QString& text) {
        return memo ? memo->score(*m_acoustics, samples, start, end, text)
                    : m_acoustics->alignmentScore(samples, start, end, text);
    };

    return decide(
        m_context, transcript, words, offsets, candidates, align, AcousticTermTokenizer(*m_acoustics), weight, margin);
}

RescoringOutput VocabularyRescorer::rescoreTokenLevel(const QString& transcript,
    const std::vector<TokenTiming>& tokenTimings, const CtcLogProbs& logProbs, const TermTokenizer& tokenizer,
    float weight, double margin, double minimumSimilarity) const
{
    const std::vector<ConfidenceWord> words = ParakeetTranscriber::confidenceWords(tokenTimings);
    const auto offsets = wordOffsets(transcript, words);
    // Times are divided by the frame duration below, so one that is zero or negative ends the pass
    // with the transcript unchanged.
    if (offsets.empty() || logProbs.frameDuration <= 0)
        return RescoringOutput {transcript, {}, false};
    const auto spanText = [&](int first, int count) {
        return transcript.mid(offsets[first].first, offsets[first + count - 1].second - offsets[first].first);
    };
    std::vector<KeyphraseSpot> spots;
    // Detections are turned into spots, so the selection treats them just like those of a
    // keyphrase spotter. The acoustics are not touched in this method.
    for (const CtcDetection& detection : CtcKeywordSpotter::detect(logProbs, keywords(), m_context.minimumCtcScore))
        spots.push_back(KeyphraseSpot {detection.term, detection.start, detection.end});
    const std::vector<Candidate> candidates
        = selectCandidates(m_context, m_spellings->spellings, words, spanText, spots, minimumSimilarity, 0, nullptr);
    // Every frame that the stretch touches.
    const auto score = [&](double start, double end, const QString& text) {
        // Rounding outwards keeps the frames that are only partly covered: with frames of 0.08 s,
        // a stretch from 1.0 to 1.5 s runs from 12.5 to 18.75 and becomes 12 to 19. A margin
        // reaching before the recording gives a negative first frame, which is passed on as it is.
        return CtcKeywordSpotter::windowScore(logProbs, int(std::floor(start / logProbs.frameDuration)),
            int(std::ceil(end / logProbs.frameDuration)), tokenizer.encode(text, true));
    };
    return decide(m_context, transcript, words, offsets, candidates, score, tokenizer, weight, margin);
}

void VocabularyRescorer::alignAhead(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> samples, const std::vector<KeyphraseSpot>& spots, int fromWord, double margin,
    double minimumSimilarity, AlignmentMemo& memo, SpanSimilarityMemo& similarities) const
{
    const std::vector<ConfidenceWord> words = ParakeetTranscriber::confidenceWords(tokenTimings);
    const auto offsets = wordOffsets(transcript, words);
    if (offsets.empty())
        return;
    const auto spanText = [&](int first, int count) {
        return transcript.mid(offsets[first].first, offsets[first + count - 1].second - offsets[first].first);
    };
    // The length of the audio so far in seconds, on the same clock as the word timings because
    // both count from the first sample.
    const double heardSeconds = double(samples.size()) / kSpeechSampleRate;
    // Spots still to come may change which candidates the final pass picks. That costs only
    // alignments made in vain or left to be made then, as nothing is decided here.
    for (const Candidate& candidate : selectCandidates(
             m_context, m_spellings->spellings, words, spanText, spots, minimumSimilarity, fromWord, &similarities)) {
        const double start = words[candidate.first].start - margin;
        const double end = words[candidate.first + candidate.count - 1].end + margin;
        // Audio still to come would make another slice of the whole recording.
        if (end > heardSeconds)
            continue;
        const QString span = spanText(candidate.first, candidate.count);
        // The term is aligned only when the words fit, in the same order as the decision step,
        // which never asks for the term otherwise.
        if (memo.score(*m_acoustics, samples, start, end, span))
            memo.score(*m_acoustics, samples, start, end, m_context.terms[candidate.term].text);
    }
}
