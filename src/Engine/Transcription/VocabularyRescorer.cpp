#include "Engine/Transcription/VocabularyRescorer.h"

#include "Engine/Transcription/AcousticTermTokenizer.h"
#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/ReplacementAcceptance.h"
#include "Engine/Vocabulary/TermSimilarity.h"
#include "Platform/AudioDevice/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

struct Candidate
{
    int first = 0;
    int count = 0;
    int term = 0;
    double similarity = 0;
    bool spotted = false;
};

// Where each word stands in the transcript, so that a span is cut out exactly as written.
std::vector<std::pair<qsizetype, qsizetype>> wordOffsets(
    const QString& transcript, const std::vector<ConfidenceWord>& words)
{
    std::vector<std::pair<qsizetype, qsizetype>> offsets;
    qsizetype cursor = 0;
    for (const ConfidenceWord& word : words) {
        const qsizetype at = transcript.indexOf(word.text, cursor);
        if (at < 0)
            return {};
        offsets.emplace_back(at, at + word.text.size());
        cursor = at + word.text.size();
    }
    return offsets;
}

double bestSimilarity(const QString& span, const VocabularyTerm& term)
{
    double best = TermSimilarity::squishedSimilarity(span, term.text);
    for (const QString& alias : term.aliases.value_or(QStringList {}))
        best = std::max(best, TermSimilarity::squishedSimilarity(span, alias));
    return best;
}

float logistic(float value)
{
    return 1.0f / (1.0f + std::exp(-value));
}

// The spans to align, the closest spellings first; of the spans ending before word `fromWord`
// none. One candidate per span: the term it resembles most, a spotted term before an unspotted.
std::vector<Candidate> selectCandidates(const VocabularyContext& context, const std::vector<ConfidenceWord>& words,
    const std::function<QString(int, int)>& spanText, const std::vector<KeyphraseSpot>& spots, double minimumSimilarity,
    int fromWord, SpanSimilarityMemo* similarities)
{
    // Each span's kept similarities, looked up once per pass.
    const size_t wordCount = words.size();
    std::vector<std::vector<double>*> kept(similarities ? wordCount * wordCount : 0, nullptr);
    const auto similarityOf = [&](int first, int count, int t) {
        if (!similarities)
            return bestSimilarity(spanText(first, count), context.terms[t]);
        std::vector<double>*& row = kept[size_t(count - 1) * wordCount + size_t(first)];
        if (!row)
            row = &similarities->similarities(spanText(first, count), size_t(context.terms.size()));
        double& similarity = (*row)[size_t(t)];
        if (std::isnan(similarity))
            similarity = bestSimilarity(spanText(first, count), context.terms[t]);
        return similarity;
    };
    std::map<std::pair<int, int>, Candidate> bySpan;
    const auto offer = [&](const Candidate& candidate) {
        const QString span = spanText(candidate.first, candidate.count);
        if (TermSimilarity::squish(span) == TermSimilarity::squish(context.terms[candidate.term].text))
            return;
        auto [place, added] = bySpan.try_emplace({candidate.first, candidate.count}, candidate);
        if (!added
            && std::tie(candidate.spotted, candidate.similarity)
                > std::tie(place->second.spotted, place->second.similarity))
            place->second = candidate;
    };
    for (int t = 0; t < int(context.terms.size()); ++t) {
        const VocabularyTerm& term = context.terms[t];
        if (TermSimilarity::squish(term.text).size() < context.minimumTermLength)
            continue;
        qsizetype longest = TermSimilarity::normalizedWords(term.text).size();
        for (const QString& alias : term.aliases.value_or(QStringList {}))
            longest = std::max(longest, TermSimilarity::normalizedWords(alias).size());
        const int widest = std::min(int(words.size()), int(longest) + 1);
        for (int count = 1; count <= widest; ++count) {
            for (int first = std::max(0, fromWord - count + 1); first + count <= int(words.size()); ++first) {
                const double similarity = similarityOf(first, count, t);
                if (similarity >= minimumSimilarity)
                    offer(Candidate {first, count, t, similarity, false});
            }
        }
        for (const KeyphraseSpot& spot : spots) {
            if (spot.term != term.text)
                continue;
            int first = -1;
            int last = -1;
            for (int w = 0; w < int(words.size()); ++w) {
                if (words[w].start < spot.end && words[w].end > spot.start) {
                    first = first < 0 ? w : first;
                    last = w;
                }
            }
            if (first >= 0 && last >= fromWord)
                offer(Candidate {first, last - first + 1, t, similarityOf(first, last - first + 1, t), true});
        }
    }
    std::vector<Candidate> candidates;
    for (const auto& [span, candidate] : bySpan)
        candidates.push_back(candidate);
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.spotted, a.similarity) > std::tie(b.spotted, b.similarity);
    });
    if (candidates.size() > size_t(VocabularyRescorer::kMaximumCandidates))
        candidates.resize(size_t(VocabularyRescorer::kMaximumCandidates));
    return candidates;
}

} // namespace

VocabularyRescorer::VocabularyRescorer(std::shared_ptr<TermAcoustics> acoustics, VocabularyContext context)
    : m_acoustics(std::move(acoustics))
    , m_context(std::move(context))
{
}

RescoringOutput VocabularyRescorer::rescore(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> samples, const std::vector<KeyphraseSpot>& spots, float weight, double margin,
    double minimumSimilarity, AlignmentMemo* memo, SpanSimilarityMemo* similarities) const
{
    RescoringOutput output {transcript, {}, false};
    const std::vector<ConfidenceWord> words = ParakeetTranscriber::confidenceWords(tokenTimings);
    const auto offsets = wordOffsets(transcript, words);
    if (offsets.empty())
        return output;
    const auto spanText = [&](int first, int count) {
        return transcript.mid(offsets[first].first, offsets[first + count - 1].second - offsets[first].first);
    };
    const auto align = [&](double start, double end, const QString& text) {
        return memo ? memo->score(*m_acoustics, samples, start, end, text)
                    : m_acoustics->alignmentScore(samples, start, end, text);
    };
    const std::vector<Candidate> candidates
        = selectCandidates(m_context, words, spanText, spots, minimumSimilarity, 0, similarities);

    const AcousticTermTokenizer tokenizer(*m_acoustics);
    struct Scored
    {
        Candidate candidate;
        RescoringResult result;
        float gain = 0;
    };
    std::vector<Scored> scored;
    for (const Candidate& candidate : candidates) {
        const VocabularyTerm& term = m_context.terms[candidate.term];
        const QString span = spanText(candidate.first, candidate.count);
        const double start = words[candidate.first].start - margin;
        const double end = words[candidate.first + candidate.count - 1].end + margin;
        const std::optional<float> original = align(start, end, span);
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
        const float combined
            = m_context.alpha * float(candidate.similarity) + (1.0f - m_context.alpha) * logistic(entry.gain);
        if (*acoustic - *original < m_context.minimumCtcScore)
            entry.result.reason = QStringLiteral("acoustic score below the minimum");
        else if (entry.gain <= 0)
            entry.result.reason = QStringLiteral("the original fits better");
        else if (combined < m_context.minimumCombinedConfidence)
            entry.result.reason = QStringLiteral("combined confidence too low");
        else
            entry.result.shouldReplace = true;
        scored.push_back(entry);
    }

    // Of overlapping recommendations the larger gain wins.
    std::vector<Scored*> byGain;
    for (Scored& entry : scored)
        byGain.push_back(&entry);
    std::stable_sort(byGain.begin(), byGain.end(), [](const Scored* a, const Scored* b) { return a->gain > b->gain; });
    std::vector<bool> taken(words.size(), false);
    for (Scored* entry : byGain) {
        if (!entry->result.shouldReplace)
            continue;
        const int first = entry->candidate.first;
        const int end = first + entry->candidate.count;
        if (std::any_of(taken.begin() + first, taken.begin() + end, [](bool t) { return t; })) {
            entry->result.shouldReplace = false;
            entry->result.reason = QStringLiteral("overlaps a better span");
            continue;
        }
        std::fill(taken.begin() + first, taken.begin() + end, true);
        entry->result.reason = QStringLiteral("the term fits better");
    }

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
    for (Scored& entry : scored)
        output.results.push_back(std::move(entry.result));
    output.wasModified = output.text != transcript;
    return output;
}

int VocabularyRescorer::alignAhead(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    std::span<const float> samples, const std::vector<KeyphraseSpot>& spots, int fromWord, double margin,
    double minimumSimilarity, AlignmentMemo& memo, SpanSimilarityMemo& similarities) const
{
    const std::vector<ConfidenceWord> words = ParakeetTranscriber::confidenceWords(tokenTimings);
    const auto offsets = wordOffsets(transcript, words);
    if (offsets.empty())
        return int(words.size());
    const auto spanText = [&](int first, int count) {
        return transcript.mid(offsets[first].first, offsets[first + count - 1].second - offsets[first].first);
    };
    const double heardSeconds = double(samples.size()) / kSpeechSampleRate;
    for (const Candidate& candidate :
        selectCandidates(m_context, words, spanText, spots, minimumSimilarity, fromWord, &similarities)) {
        const double start = words[candidate.first].start - margin;
        const double end = words[candidate.first + candidate.count - 1].end + margin;
        // Audio still to come would make another slice of the whole recording.
        if (end > heardSeconds)
            continue;
        const QString span = spanText(candidate.first, candidate.count);
        if (memo.score(*m_acoustics, samples, start, end, span))
            memo.score(*m_acoustics, samples, start, end, m_context.terms[candidate.term].text);
    }
    return int(words.size());
}
