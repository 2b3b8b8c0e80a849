#include "Platform/Speech/Whisper/WhisperSession.h"

#include "Platform/Foundation/Task.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/Whisper/WhisperComputePool.h"
#include "Platform/Speech/Whisper/WhisperGemm.h"
#include "Platform/Speech/Whisper/WhisperLayers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numeric>
#include <utility>

#include <sys/mman.h>

namespace {

constexpr int whisperMelFrames = 3000;

// Queries of a prompt's self-attention at a time: its scores stay [heads, 64, positions].
constexpr int whisperQueryBlock = 64;

// Positions [first, length) of one sequence's cache slot copied to another slot.
struct SlotCopy
{
    int from = 0;
    int to = 0;
    int first = 0;
};

void whisperGrow(std::vector<float>& buffer, std::size_t items)
{
    if (buffer.size() < items)
        buffer.resize(items);
}

// Anonymous memory mapped once for the session's large buffers. Its pages are resident only once
// touched; release() hands them back to the system, and they read as zeros at the next touch.
class WhisperPages
{
public:
    WhisperPages() = default;
    WhisperPages(const WhisperPages&) = delete;
    WhisperPages& operator=(const WhisperPages&) = delete;
    ~WhisperPages()
    {
        if (m_data)
            munmap(m_data, m_bytes);
    }

    void map(std::size_t floats)
    {
        m_bytes = std::max<std::size_t>(floats, 1) * sizeof(float);
        void* pages = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        // Huge pages where the system offers them: a decode after a release touches them again.
        madvise(pages, m_bytes, MADV_HUGEPAGE);
        m_data = static_cast<float*>(pages);
    }

    float* data() const { return m_data; }
    void release() { madvise(m_data, m_bytes, MADV_DONTNEED); }

private:
    float* m_data = nullptr;
    std::size_t m_bytes = 0;
};

} // namespace

struct WhisperSession::Buffers
{
    // Holds x, work and the caches below, nine tenths of the session's memory.
    WhisperPages pages;
    // The encoder's working rows: x [positions, width] and `work`, which the convolutions' columns
    // and outputs share with the layers' h [positions, width] and wide [positions, 4·width] rows.
    float* x = nullptr;
    float* work = nullptr;
    std::vector<float> scores;
    WhisperQuantizedAttentionScratch quantizedAttention;
    // Per decoder layer, [positions, 2·width]: the cross-attention keys, then values, of each position.
    std::vector<float*> crossKeyValue;
    // Per decoder layer, [maxSequences, textPositions, width]: one slot per sequence.
    std::vector<float*> selfKeys, selfValues;
    // A reorder's slots for the new sequences, the slots taken, and the copies it makes.
    std::vector<int> nextSlots;
    std::vector<bool> slotTaken;
    std::vector<SlotCopy> slotCopies;
    // The decoder's working rows, [sequences · tokens, …].
    std::vector<float> textX, textH, textWide, textAttention, textScores, crossScores;
    // [sequences · logit rows, width] and [sequences · logit rows, vocabulary].
    std::vector<float> finalRows, logits;
    WhisperGemmScratch gemm;
};

WhisperSession::WhisperSession(std::shared_ptr<const WhisperModel> model, int maxSequences)
    : m_model(std::move(model))
    , m_maxSequences(std::max(1, maxSequences))
    , m_buffers(std::make_unique<Buffers>())
{
    const auto& d = m_model->dimensions();
    const std::size_t w = d.width;
    const std::size_t positions = d.audioPositions;
    const std::size_t frames = 2 * positions;
    auto& b = *m_buffers;
    const std::size_t work
        = std::max({frames * d.melBins * 3 + frames * w, frames * w + positions * 3 * w, positions * 5 * w});
    const std::size_t crossKeyValue = positions * 2 * w;
    const std::size_t cache = std::size_t(m_maxSequences) * d.textPositions * w;
    b.pages.map(positions * w + work + d.textLayers * (crossKeyValue + 2 * cache));
    float* next = b.pages.data();
    const auto take = [&next](std::size_t floats) { return std::exchange(next, next + floats); };
    b.x = take(positions * w);
    b.work = take(work);
    for (int layer = 0; layer < d.textLayers; ++layer) {
        b.crossKeyValue.push_back(take(crossKeyValue));
        b.selfKeys.push_back(take(cache));
        b.selfValues.push_back(take(cache));
    }
    if (m_model->precision() == WhisperPrecision::int8)
        b.quantizedAttention.reserve(int(positions), int(positions), d.audioHeads, int(w) / d.audioHeads);
    else
        b.scores.resize(whisperFullAttentionScratch(int(positions), int(positions)));
    m_slots.resize(std::size_t(m_maxSequences));
    m_holdsSharedPrefix.resize(std::size_t(m_maxSequences));
    b.nextSlots.resize(std::size_t(m_maxSequences));
    b.slotTaken.resize(std::size_t(m_maxSequences));
    b.slotCopies.reserve(std::size_t(m_maxSequences));
    // Room for the longest append of one sequence (a prompt, a forced alignment) and for a step of
    // every sequence: an append of many sequences of many tokens at once is the only one that grows them.
    const std::size_t rows = std::max<std::size_t>(m_maxSequences, d.textPositions);
    b.textX.resize(rows * w);
    b.textH.resize(rows * w);
    b.textWide.resize(rows * 4 * w);
    b.textAttention.resize(rows * w);
    b.textScores.resize(
        std::size_t(d.textHeads) * whisperQueryBlock * d.textPositions * WhisperComputePool::maxThreads());
    b.crossScores.resize(whisperFullAttentionScratch(int(rows), int(positions)));
    // The logits of a step of every sequence, or of the prompt's two rows.
    const std::size_t logitRows = std::max(m_maxSequences, 2);
    b.finalRows.resize(logitRows * w);
    b.logits.resize(logitRows * d.vocabularySize);
    b.gemm.reserve(std::int64_t(std::max(frames * d.melBins * 3, positions * 4 * w)), static_cast<int>(frames));
}

WhisperSession::~WhisperSession() = default;

void WhisperSession::releaseMemory()
{
    m_buffers->pages.release();
    m_positions = 0;
    m_sequences = 0;
    m_length = 0;
}

int WhisperSession::encodedPositions() const
{
    return m_positions;
}

std::span<const float> WhisperSession::encoderOutput() const
{
    // The last layer norm leaves it at the start of the work rows, which only the encoder writes.
    return {m_buffers->work, std::size_t(m_positions) * std::size_t(m_model->dimensions().width)};
}

int WhisperSession::vocabularySize() const
{
    return m_model->dimensions().vocabularySize;
}

int WhisperSession::maxSequences() const
{
    return m_maxSequences;
}

void WhisperSession::encode(std::span<const float> mel, int positions)
{
    const auto& d = m_model->dimensions();
    if (mel.size() != std::size_t(d.melBins) * whisperMelFrames)
        throw SpeechEngineError(
            QStringLiteral("the Whisper encoder takes %1 × 3000 features, not %2").arg(d.melBins).arg(mel.size()));
    if (positions < 1 || positions > d.audioPositions)
        throw SpeechEngineError(QStringLiteral("the Whisper encoder can't encode %1 positions").arg(positions));
    // A stop of the caller's task ends the encode between layers: a guess that speech overtook
    // would otherwise hold the compute threads for a whole window's encode.
    m_positions = 0;
    WhisperComputePool::run([&, stop = CurrentTask::stopToken()] {
        const CurrentTask::Scope scope(stop);
        runEncoder(mel, positions);
    });
    m_positions = positions;
    m_sequences = 0;
    m_length = 0;
}

// mel [melBins, 3000] → encoded [positions, width], then every layer's cross keys/values [positions, 2·width].
void WhisperSession::runEncoder(std::span<const float> mel, int positions)
{
    const auto& d = m_model->dimensions();
    auto& b = *m_buffers;
    const int w = d.width;
    const int frames = 2 * positions;
    const int melColumns = d.melBins * 3;
    // conv1's columns, then its output before conv2's columns; h and wide once the layers run.
    float* convOut = b.work;
    float* convColumns = convOut + std::size_t(frames) * w;
    float* h = b.work;
    float* wide = h + std::size_t(positions) * w;

    // conv1 (kernel 3, padding 1) as columns [frames, melBins·3]: column bin·3 + tap is frame t + tap − 1.
#pragma omp parallel for schedule(static)
    for (int t = 0; t < frames; ++t) {
        float* row = convColumns + std::size_t(t) * melColumns;
        for (int bin = 0; bin < d.melBins; ++bin)
            for (int tap = 0; tap < 3; ++tap) {
                const int source = t + tap - 1;
                row[bin * 3 + tap]
                    = source >= 0 && source < frames ? mel[std::size_t(bin) * whisperMelFrames + source] : 0.0f;
            }
    }
    whisperLinear(convColumns, frames, m_model->conv1(), convOut, b.gemm, WhisperLinearOutput::gelu);

    // conv2 (kernel 3, stride 2, padding 1) as columns [positions, 3·width]: tap k is frame 2p + k − 1.
#pragma omp parallel for schedule(static)
    for (int p = 0; p < positions; ++p) {
        float* row = convColumns + std::size_t(p) * 3 * w;
        for (int tap = 0; tap < 3; ++tap) {
            const int source = 2 * p + tap - 1;
            if (source >= 0 && source < frames)
                std::copy_n(convOut + std::size_t(source) * w, w, row + tap * w);
            else
                std::fill_n(row + tap * w, w, 0.0f);
        }
    }
    float* x = b.x;
    whisperLinear(convColumns, positions, m_model->conv2(), x, b.gemm, WhisperLinearOutput::gelu);
    whisperAddInPlace(x, m_model->audioPositionTable().data(), long(positions) * w);

    const int dHead = w / d.audioHeads;
    for (const auto& layer : m_model->encoderLayers()) {
        CurrentTask::checkCancellation();
        whisperLayerNorm(x, positions, w, layer.attentionNorm, h);
        whisperLinear(h, positions, layer.queryKeyValue, wide, b.gemm);
        const float* qkv = wide;
        if (m_model->precision() == WhisperPrecision::int8)
            whisperQuantizedAttention(qkv, 3 * w, qkv + w, 3 * w, qkv + 2 * w, 3 * w, positions, positions,
                d.audioHeads, dHead, b.quantizedAttention, h, w);
        else
            whisperFullAttention(qkv, 3 * w, qkv + w, 3 * w, qkv + 2 * w, 3 * w, positions, positions, d.audioHeads,
                dHead, b.scores.data(), h, w);
        whisperLinear(h, positions, layer.attentionOut, x, b.gemm, WhisperLinearOutput::accumulate);

        whisperLayerNorm(x, positions, w, layer.feedForwardNorm, h);
        whisperLinear(h, positions, layer.feedForwardIn, wide, b.gemm, WhisperLinearOutput::gelu);
        whisperLinear(wide, positions, layer.feedForwardOut, x, b.gemm, WhisperLinearOutput::accumulate);
    }
    // h [positions, width]: the encoder output.
    whisperLayerNorm(x, positions, w, m_model->encoderNorm(), h);

    const auto& layers = m_model->decoderLayers();
    for (std::size_t layer = 0; layer < layers.size(); ++layer)
        whisperLinear(h, positions, layers[layer].crossKeyValue, b.crossKeyValue[layer], b.gemm);
}

void WhisperSession::reset(int sequences)
{
    if (sequences < 1 || sequences > m_maxSequences)
        throw SpeechEngineError(
            QStringLiteral("a Whisper session holds 1 to %1 sequences, not %2").arg(m_maxSequences).arg(sequences));
    m_sequences = sequences;
    m_length = 0;
    m_sharedLength = 0;
    std::iota(m_slots.begin(), m_slots.end(), 0);
    std::fill(m_holdsSharedPrefix.begin(), m_holdsSharedPrefix.end(), true);
}

std::span<const float> WhisperSession::append(
    std::span<const int> tokens, int tokensPerSequence, std::span<const int> logitRows)
{
    checkAppend(tokens, tokensPerSequence);
    for (std::size_t i = 0; i < logitRows.size(); ++i)
        if (logitRows[i] < 0 || logitRows[i] >= tokensPerSequence || (i > 0 && logitRows[i] <= logitRows[i - 1]))
            throw SpeechEngineError(QStringLiteral("the logit rows asked of the Whisper decoder are out of order"));
    WhisperComputePool::run([&] { runDecoder(tokens, tokensPerSequence, logitRows, {}, nullptr); });
    m_length += tokensPerSequence;
    const auto& d = m_model->dimensions();
    return {m_buffers->logits.data(), std::size_t(m_sequences) * logitRows.size() * d.vocabularySize};
}

void WhisperSession::checkAppend(std::span<const int> tokens, int tokensPerSequence) const
{
    const auto& d = m_model->dimensions();
    if (m_positions == 0)
        throw SpeechEngineError(QStringLiteral("the Whisper decoder runs only after an encode"));
    if (m_sequences == 0)
        throw SpeechEngineError(QStringLiteral("the Whisper decoder has no sequences; reset it first"));
    if (tokensPerSequence < 1 || tokens.size() != std::size_t(m_sequences) * tokensPerSequence)
        throw SpeechEngineError(QStringLiteral("the Whisper decoder was given %1 tokens for %2 sequences")
                                    .arg(tokens.size())
                                    .arg(m_sequences));
    if (m_length + tokensPerSequence > d.textPositions)
        throw SpeechEngineError(QStringLiteral("the Whisper decoder holds %1 positions; %2 were asked")
                                    .arg(d.textPositions)
                                    .arg(m_length + tokensPerSequence));
    for (const int token : tokens)
        if (token < 0 || token >= d.vocabularySize)
            throw SpeechEngineError(QStringLiteral("the token %1 is not in the Whisper vocabulary").arg(token));
}

// tokens [sequences, count] → the logits [sequences, logitRows, vocabulary] of the listed rows; when
// `captured` is given, the pre-softmax cross-attention scores of the listed (layer, head) pairs,
// [heads, count, positions], of sequence 0.
void WhisperSession::runDecoder(std::span<const int> tokens, int count, std::span<const int> logitRows,
    std::span<const std::pair<int, int>> heads, float* captured)
{
    const auto& d = m_model->dimensions();
    auto& b = *m_buffers;
    const int w = d.width;
    const int sequences = m_sequences;
    const int rows = sequences * count;
    const int start = m_length;
    const int positions = m_positions;
    const int dHead = w / d.textHeads;

    whisperGrow(b.textX, std::size_t(rows) * w);
    whisperGrow(b.textH, std::size_t(rows) * w);
    whisperGrow(b.textWide, std::size_t(rows) * 4 * w);
    whisperGrow(b.textAttention, std::size_t(rows) * w);
    const std::size_t scoresPerThread = std::size_t(d.textHeads) * std::min(count, whisperQueryBlock) * (start + count);
    whisperGrow(b.textScores, scoresPerThread * WhisperComputePool::maxThreads());
    whisperGrow(b.crossScores, whisperFullAttentionScratch(rows, positions));

    // x[rows, width] = E[token] + P[position]
    const auto& embedding = m_model->tokenEmbedding();
    const auto& positionTable = m_model->textPositionTable();
    float* x = b.textX.data();
#pragma omp parallel for schedule(static) if (rows >= 16)
    for (int row = 0; row < rows; ++row) {
        const std::size_t token = tokens[row];
        const float* place = positionTable.data() + std::size_t(start + row % count) * w;
        float* out = x + std::size_t(row) * w;
        whisperMatrixRow(embedding, int(token), out);
        for (int i = 0; i < w; ++i)
            out[i] += place[i];
    }

    const auto& layers = m_model->decoderLayers();
    std::vector<float*> headScores(captured ? d.textHeads : 0);
    for (int index = 0; index < int(layers.size()); ++index) {
        const auto& layer = layers[index];
        float* keys = b.selfKeys[index];
        float* values = b.selfValues[index];
        const std::size_t slotStride = std::size_t(d.textPositions) * w;

        whisperLayerNorm(x, rows, w, layer.selfAttentionNorm, b.textH.data());
        whisperLinear(b.textH.data(), rows, layer.selfQueryKeyValue, b.textWide.data(), b.gemm);
        const float* qkv = b.textWide.data();
        for (int row = 0; row < rows; ++row) {
            const std::size_t place = m_slots[row / count] * slotStride + std::size_t(start + row % count) * w;
            std::copy_n(qkv + std::size_t(row) * 3 * w + w, w, keys + place);
            std::copy_n(qkv + std::size_t(row) * 3 * w + 2 * w, w, values + place);
        }
        // The sequences share the threads, each thread with its own scores; a prompt goes in blocks of
        // queries, each against the keys up to its last.
        WhisperComputePool::parallelFor(sequences, 1, [&](std::int64_t first, std::int64_t last, int thread) {
            for (std::int64_t sequence = first; sequence < last; ++sequence) {
                const std::size_t slot = m_slots[std::size_t(sequence)] * slotStride;
                for (int query = 0; query < count; query += whisperQueryBlock) {
                    const std::size_t row = std::size_t(sequence) * count + query;
                    whisperCausalAttention(qkv + row * 3 * w, 3 * w, keys + slot, values + slot, w, start + query,
                        std::min(whisperQueryBlock, count - query), d.textHeads, dHead,
                        b.textScores.data() + std::size_t(thread) * scoresPerThread, b.textAttention.data() + row * w,
                        w);
                }
            }
        });
        whisperLinear(b.textAttention.data(), rows, layer.selfAttentionOut, x, b.gemm, WhisperLinearOutput::accumulate);

        whisperLayerNorm(x, rows, w, layer.crossAttentionNorm, b.textH.data());
        whisperLinear(b.textH.data(), rows, layer.crossQuery, b.textAttention.data(), b.gemm);
        if (captured) {
            std::fill(headScores.begin(), headScores.end(), nullptr);
            for (std::size_t pair = 0; pair < heads.size(); ++pair)
                if (heads[pair].first == index)
                    headScores[heads[pair].second] = captured + pair * std::size_t(count) * positions;
        }
        const float* crossKeyValue = b.crossKeyValue[index];
        whisperFullAttention(b.textAttention.data(), w, crossKeyValue, 2 * w, crossKeyValue + w, 2 * w, rows, positions,
            d.textHeads, dHead, b.crossScores.data(), b.textH.data(), w, captured ? headScores.data() : nullptr);
        whisperLinear(b.textH.data(), rows, layer.crossAttentionOut, x, b.gemm, WhisperLinearOutput::accumulate);

        whisperLayerNorm(x, rows, w, layer.feedForwardNorm, b.textH.data());
        whisperLinear(b.textH.data(), rows, layer.feedForwardIn, b.textWide.data(), b.gemm, WhisperLinearOutput::gelu);
        whisperLinear(b.textWide.data(), rows, layer.feedForwardOut, x, b.gemm, WhisperLinearOutput::accumulate);
    }

    if (logitRows.empty())
        return;
    const int kept = sequences * int(logitRows.size());
    whisperGrow(b.finalRows, std::size_t(kept) * w);
    whisperGrow(b.logits, std::size_t(kept) * d.vocabularySize);
    for (int sequence = 0; sequence < sequences; ++sequence)
        for (std::size_t j = 0; j < logitRows.size(); ++j)
            std::copy_n(x + (std::size_t(sequence) * count + logitRows[j]) * w, w,
                b.textH.data() + (sequence * logitRows.size() + j) * w);
    whisperLayerNorm(b.textH.data(), kept, w, m_model->decoderNorm(), b.finalRows.data());
    // logits[kept, vocabulary] = rows · Eᵀ (the projection is tied to the embedding)
    whisperLinear(b.finalRows.data(), kept, embedding, b.logits.data(), b.gemm);
    // Weights that overflow make NaN; as −∞ it is a token never chosen, and every ranking stays ordered.
    float* logits = b.logits.data();
    const std::size_t logitCount = std::size_t(kept) * d.vocabularySize;
    for (std::size_t i = 0; i < logitCount; ++i)
        logits[i] = std::isnan(logits[i]) ? -std::numeric_limits<float>::infinity() : logits[i];
}

void WhisperSession::reorder(std::span<const int> parents)
{
    if (parents.empty() || parents.size() > std::size_t(m_maxSequences))
        throw SpeechEngineError(
            QStringLiteral("a Whisper reorder names %1 parents; the session holds 1 to %2 sequences")
                .arg(parents.size())
                .arg(m_maxSequences));
    for (const int parent : parents)
        if (parent < 0 || parent >= m_sequences)
            throw SpeechEngineError(QStringLiteral("a Whisper reorder names the sequence %1").arg(parent));
    // The first child of a parent takes over its slot; the others get a copy in a slot no child
    // keeps. Below the shared length every slot that holds the shared prefix is the same.
    auto& b = *m_buffers;
    const std::size_t count = parents.size();
    std::fill(b.slotTaken.begin(), b.slotTaken.end(), false);
    for (std::size_t i = 0; i < count; ++i) {
        const int slot = m_slots[std::size_t(parents[i])];
        b.nextSlots[i] = b.slotTaken[std::size_t(slot)] ? -1 : slot;
        b.slotTaken[std::size_t(slot)] = true;
    }
    b.slotCopies.clear();
    std::size_t free = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (b.nextSlots[i] >= 0)
            continue;
        while (b.slotTaken[free])
            ++free;
        b.slotTaken[free] = true;
        const int first = m_holdsSharedPrefix[free] ? m_sharedLength : 0;
        b.slotCopies.push_back({m_slots[std::size_t(parents[i])], int(free), first});
        m_holdsSharedPrefix[free] = true;
        b.nextSlots[i] = int(free);
    }
    const auto& d = m_model->dimensions();
    const std::size_t stride = std::size_t(d.textPositions) * d.width;
    const int length = m_length;
    if (!b.slotCopies.empty()) {
        // One task per copy and layer, for keys and values.
        const std::int64_t tasks = std::int64_t(b.slotCopies.size()) * d.textLayers * 2;
        WhisperComputePool::run([&] {
            WhisperComputePool::parallelFor(tasks, 1, [&](std::int64_t first, std::int64_t last, int) {
                for (std::int64_t task = first; task < last; ++task) {
                    const SlotCopy& copy = b.slotCopies[std::size_t(task / (d.textLayers * 2))];
                    const int layer = int(task % (d.textLayers * 2)) / 2;
                    float* cache = (task % 2 == 0 ? b.selfKeys : b.selfValues)[std::size_t(layer)];
                    const std::size_t skipped = std::size_t(copy.first) * d.width;
                    std::copy_n(cache + copy.from * stride + skipped, std::size_t(length) * d.width - skipped,
                        cache + copy.to * stride + skipped);
                }
            });
        });
    }
    std::copy_n(b.nextSlots.begin(), count, m_slots.begin());
    m_sequences = int(count);
    // Every sequence now continues one parent: all of what each holds is shared.
    if (std::all_of(parents.begin(), parents.end(), [&](int parent) { return parent == parents.front(); })) {
        m_sharedLength = length;
        std::fill(m_holdsSharedPrefix.begin(), m_holdsSharedPrefix.end(), false);
        for (std::size_t i = 0; i < count; ++i)
            m_holdsSharedPrefix[std::size_t(m_slots[i])] = true;
    }
}

WhisperAlignmentScores WhisperSession::align(std::span<const int> tokens, std::span<const std::pair<int, int>> heads)
{
    const auto& d = m_model->dimensions();
    for (const auto& [layer, head] : heads)
        if (layer < 0 || layer >= d.textLayers || head < 0 || head >= d.textHeads)
            throw SpeechEngineError(QStringLiteral("the Whisper decoder has no head (%1, %2)").arg(layer).arg(head));
    reset(1);
    const int count = static_cast<int>(tokens.size());
    checkAppend(tokens, count);
    WhisperAlignmentScores result;
    result.heads = static_cast<int>(heads.size());
    result.tokens = count;
    result.positions = m_positions;
    result.scores.assign(std::size_t(result.heads) * count * m_positions, 0.0f);
    WhisperComputePool::run([&] { runDecoder(tokens, count, {}, heads, result.scores.data()); });
    m_length = count;
    return result;
}
