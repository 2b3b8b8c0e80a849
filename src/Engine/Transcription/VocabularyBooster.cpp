/*
 * Puts custom words into a finished transcript: terms are spotted in the audio, a rescorer
 * proposes replacements, and an acceptance check decides which of them stay. A boost needs the
 * loaded acoustics and a rescorer cached by the version of the words; without them the transcript
 * comes back unchanged. Where the acoustics have an aligner, a listening can spot and align during
 * the recording, and the boost reuses its finds if the version still matches. Passes run one after
 * another, each waiting for the one before, while the caller blocks for its own result.
 */
#include "Engine/Transcription/VocabularyBooster.h"

#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Engine/Vocabulary/ReplacementAcceptance.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Speech/Parakeet/ParakeetCtcNetwork.h"
#include "Platform/Speech/Parakeet/ParakeetEngine.h"
#include "Platform/Speech/PocketSphinxTermAcoustics.h"

#include <mutex>

namespace {

// PocketSphinx's profile for the booster, where the CTC model is not installed.
const QString kModelName = QStringLiteral("parakeet-ctc-110m");
const QString kCtcModelName = QString::fromLatin1(ParakeetCtcNetwork::modelName);
constexpr float kContextWeight = 4.5f;
// Shared by the spotting during a recording and both kinds of spotting after it, so that spots
// heard ahead were held to the same threshold.
constexpr float kMinimumSpotScore = -20.0f;
// Like kMinimumSimilarity, given both to the alignment made ahead and to the final rescoring, so
// that the two work with the same limits.
constexpr double kMargin = 0.1;
constexpr double kMinimumSimilarity = 0.4;
// After a listening, both of the acoustics' decoders: the spotting's is free once it ended, and
// the listening loaded the second.
constexpr int kAlignmentsAtOnceAfterListening = 2;

// Gives the log character counts only, so the words themselves stay out of it; a missing
// replacement counts as 0.
QString lengths(const QString& original, const std::optional<QString>& replacement)
{
    return QStringLiteral("(%1 chars) → (%2 chars)")
        .arg(Text::graphemeCount(original))
        .arg(replacement ? Text::graphemeCount(*replacement) : 0);
}

void logListeningFailure(const QString& description)
{
    mlog(QStringLiteral("✗ custom-words spotting failed while recording (%1) — spotting after it.").arg(description));
}

} // namespace

// Shared with the booster's tasks: a load or a pass may still run when the booster goes.
struct VocabularyBooster::State
{
    State(CustomVocabularyStore& store, TaskScope& tasks, Loader loader)
        : store(store)
        , tasks(tasks)
        , loader(std::move(loader))
    {
    }

    // NOTE: called with `mutex` held.
    void startLoad(const std::shared_ptr<State>& self)
    {
        // A valid loadTask means that a load is running, so a second one is not started beside it.
        // A failed load leaves both empty, and the next call tries again.
        if (loaded || loadTask.isValid())
            return;
        loadTask = Task<BoosterAcoustics>::start(tasks, [self] {
            BoosterAcoustics model;
            try {
                mlog(QStringLiteral("loading custom-words CTC model…"));
                model = self->loader();
                mlog(QStringLiteral("custom-words CTC model ready."));
            } catch (const MirvaneError& error) {
                mlog(QStringLiteral("✗ custom-words CTC model load failed (%1).").arg(error.description()));
            } catch (const std::exception& error) {
                mlog(QStringLiteral("✗ custom-words CTC model load failed (%1).").arg(QString::fromUtf8(error.what())));
            }
            // The model is stored and the task cleared under one lock, so that after a successful
            // load nobody finds both empty and starts another.
            std::lock_guard lock(self->mutex);
            self->loaded = model;
            self->loadTask = {};
            return model;
        });
    }

    struct Prepared
    {
        BoosterAcoustics loaded;
        std::shared_ptr<VocabularyRescorer> build;
    };

    // The loaded model and the rescorer of the snapshot's words, built when the words changed;
    // absent while the model loads (a load is started), when no word gives a term, and when the
    // build fails.
    std::optional<Prepared> prepare(
        const std::shared_ptr<State>& self, const CustomVocabularyStore::VersionedSnapshot& snapshot)
    {
        Prepared prepared;
        std::optional<qint64> builtVersion;
        {
            std::lock_guard lock(mutex);
            prepared.loaded = loaded;
            if (!prepared.loaded) {
                // A dictation never waits for this model.
                startLoad(self);
                return std::nullopt;
            }
            prepared.build = build;
            builtVersion = lastBuiltVersion;
        }
        // The build runs without the lock, so a load or another boost is not held up by it. Two
        // callers may therefore build the same version at once, and the one that finishes last is
        // kept. Before the first build builtVersion is empty, which differs from every version.
        if (builtVersion != snapshot.version) {
            try {
                const QList<VocabularyTerm> terms = VocabularyBooster::terms(snapshot.words, prepared.loaded);
                // Words that give no term lead to a null rescorer. It is stored with its version
                // too, so the terms are not worked out again until the words change.
                prepared.build = terms.isEmpty()
                    ? nullptr
                    : std::make_shared<VocabularyRescorer>(prepared.loaded.aligner, VocabularyContext {terms});
            } catch (const MirvaneError& error) {
                // lastBuiltVersion is left as it was, so the next call tries the build again.
                mlog(QStringLiteral("✗ custom-words boost failed (%1) — using raw text.").arg(error.description()));
                return std::nullopt;
            }
            std::lock_guard lock(mutex);
            build = prepared.build;
            lastBuiltVersion = snapshot.version;
        }
        if (!prepared.build)
            return std::nullopt;
        return prepared;
    }

    CustomVocabularyStore& store;
    TaskScope& tasks;
    Loader loader;
    std::mutex mutex;
    BoosterAcoustics loaded;
    Task<BoosterAcoustics> loadTask;
    std::shared_ptr<VocabularyRescorer> build;
    // Empty until a build has succeeded; also set when that build gave no rescorer.
    std::optional<qint64> lastBuiltVersion;
    // The pass started last, which the next one waits for.
    Task<QString> tail;
};

VocabularyBooster::VocabularyBooster(CustomVocabularyStore& store, TaskScope& tasks, Loader loadModels)
    : m_state(std::make_shared<State>(store, tasks, std::move(loadModels)))
{
}

VocabularyBooster::~VocabularyBooster() = default;

VocabularyBooster::Loader VocabularyBooster::engineLoader(SpeechEngine& engine)
{
    // The engine is captured by reference, so it must outlive the loader. It is used only when the
    // CTC model is missing or unusable.
    return [&engine]() -> BoosterAcoustics {
        const QString folder = ParakeetEngine::folderFor(SpeechEngine::cacheRoot(), kCtcModelName);
        const QString archive = ParakeetEngine::archiveIn(folder);
        if (archive.isEmpty()) {
            mlog(QStringLiteral("custom words: no Parakeet CTC model in %1, PocketSphinx aligns them.").arg(folder));
        } else {
            try {
                const ParakeetCtcNetwork::Loaded ctc = ParakeetCtcNetwork::load(archive, WhisperPrecision::float32);
                mlog(QStringLiteral("custom words: the Parakeet CTC model %1 hears them.").arg(archive));
                return BoosterAcoustics(ctc.tokenizer, ctc.spotter);
            } catch (const SpeechEngineError& error) {
                // A model that is there but unusable stands aside like a missing one.
                mlog(
                    QStringLiteral("⚠️ custom words: the Parakeet CTC model needs repair, PocketSphinx aligns them "
                                   "instead: %1")
                        .arg(error.description()));
            }
        }
        return BoosterAcoustics(PocketSphinxTermAcoustics::load(engine.downloadModel(kModelName)));
    };
}

void VocabularyBooster::prewarm()
{
    // Without custom words no model is loaded; listen and boostSpotted also return before they
    // would start a load.
    if (m_state->store.snapshot().isEmpty())
        return;
    std::lock_guard lock(m_state->mutex);
    m_state->startLoad(m_state);
}

void VocabularyBooster::warmUpFully()
{
    // The task is copied under the lock but waited for outside it: the load takes the same mutex
    // to store its model, so waiting with the mutex held would never end.
    Task<BoosterAcoustics> load;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->store.snapshot().isEmpty())
            m_state->startLoad(m_state);
        load = m_state->loadTask;
    }
    // Not valid when the model is already loaded, or when there are no words and no load is
    // running.
    if (load.isValid())
        load.wait();
}

QList<VocabularyTerm> VocabularyBooster::terms(const QList<CustomWord>& words, const BoosterAcoustics& acoustics)
{
    QList<VocabularyTerm> terms;
    for (const CustomWord& word : words) {
        const QString text = Text::trimmedWhitespaceAndNewlines(word.canonical);
        if (text.isEmpty())
            continue;
        // The aligner has to learn the word before its tokens are asked for below. A
        // SpeechEngineError here drops this one word and the rest go on.
        if (acoustics.aligner) {
            try {
                acoustics.aligner->addTerm(text, word.aliases);
            } catch (const SpeechEngineError&) {
                // Without a pronunciation the word gives no token, like a blank one.
                continue;
            }
        }
        std::vector<int> ids = acoustics.tokenizer->encode(text, true);
        // Words without tokens are left out, so a term's place in the result can differ from its
        // word's place in the list.
        if (ids.empty())
            continue;
        QStringList aliases = word.aliases;
        const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A term of several words also gets its joined form as an alias, unless an alias already
        // equals it apart from case: "night owl" adds "nightowl", but not beside an existing
        // "NightOwl". A single word would only repeat itself.
        if (pieces.size() >= 2) {
            const QString spaceless = pieces.join(QString());
            if (std::none_of(aliases.begin(), aliases.end(),
                    [&](const QString& alias) { return Text::equalCaseInsensitive(alias, spaceless); }))
                aliases.append(spaceless);
        }
        terms.append(VocabularyTerm {text, aliases.isEmpty() ? std::nullopt : std::optional(aliases), std::move(ids)});
    }
    return terms;
}

QString VocabularyBooster::applying(const std::vector<RescoringResult>& results, const QString& text)
{
    // Each replacement works on the text as the earlier ones left it, so an earlier one can create
    // or remove occurrences of a later span.
    QString current = text;
    for (const RescoringResult& result : results) {
        const RescoringProposal& proposal = result.proposal;
        // An empty span must not reach the search below: it matches at every position, and a step
        // of its size, 0, would keep the loop at the same place.
        if (!proposal.replacement || proposal.originalSpan.isEmpty())
            continue;
        std::vector<qsizetype> found;
        for (qsizetype at = current.indexOf(proposal.originalSpan); at >= 0;
             at = current.indexOf(proposal.originalSpan, at + proposal.originalSpan.size()))
            found.push_back(at);
        // With the span "mary" and the text "mary met mary", found holds 0 and 9, so the text is
        // left alone. A span that is not found, perhaps because an earlier replacement changed it,
        // is passed over without a log line.
        if (found.size() == 1) {
            current.replace(found.front(), proposal.originalSpan.size(), *proposal.replacement);
        } else if (found.size() > 1) {
            mlog(QStringLiteral(
                "custom-words skipped %1 (%2 occurrences — no way to tell which one the rescorer meant).")
                     .arg(lengths(proposal.originalSpan, proposal.replacement))
                     .arg(found.size()));
        }
    }
    return current;
}

// The terms of one version of the custom words spotted while the recording was made, and the
// alignments of the spans heard for good so far made ahead.
class VocabularyBooster::Heard final : public TranscriptBooster::Listening
{
public:
    Heard(qint64 version, std::shared_ptr<VocabularyRescorer> build, std::unique_ptr<KeyphraseSpotting> spotting)
        : version(version)
        , build(std::move(build))
        , m_spotting(std::move(spotting))
    {
    }

    void feed(std::span<const float> samples) override
    {
        // Kept even after the spotting failed, because heardWords still aligns on these samples.
        m_samples.insert(m_samples.end(), samples.begin(), samples.end());
        if (!m_spotting)
            return;
        try {
            m_spotting->feed(samples);
        } catch (const MirvaneError& error) {
            fail(error.description());
        }
    }

    void heardWords(std::span<const TokenTiming> tokens, size_t settled) override
    {
        if (!m_aligning)
            return;
        QStringList texts;
        for (const TokenTiming& token : tokens)
            texts.append(token.token.trimmed());
        try {
            const std::vector<KeyphraseSpot> spots = spotsSoFar();
            // Words that are only tentative are looked at again once settled.
            this->build->alignAhead(texts.join(QLatin1Char(' ')),
                std::vector<TokenTiming>(tokens.begin(), tokens.end()), m_samples, spots, m_wordsAligned, kMargin,
                kMinimumSimilarity, *memo, *similarities);
            // Only settled words count as done, and only after a successful alignment. With 7
            // words heard and 4 of them settled, all 7 are passed now, and the next call passes 4
            // as the number already aligned.
            m_wordsAligned = int(settled);
        } catch (const MirvaneError& error) {
            mlog(QStringLiteral("✗ custom-words alignment failed while recording (%1) — aligning after it.")
                     .arg(error.description()));
            // One failure ends the aligning ahead for this recording. The memo keeps what it
            // holds, and the rescoring after the recording receives it in that state.
            m_aligning = false;
        }
    }

    void finish() override
    {
        // After a failure there is nothing to finish and spots stays empty, which makes
        // boostSpotted spot the whole recording itself.
        if (!m_spotting)
            return;
        try {
            spots = m_spotting->finish();
        } catch (const MirvaneError& error) {
            fail(error.description());
            return;
        }
        // A second finish now returns at once and leaves the spots as they are.
        m_spotting.reset();
    }

    QStringList heardTerms() const override
    {
        QStringList terms;
        // Before the finish this reads the running spotting, afterwards the stored result. A term
        // spotted several times is listed once, at the place of its first spot.
        for (const KeyphraseSpot& spot : spots ? *spots : spotsSoFar()) {
            if (!terms.contains(spot.term))
                terms.append(spot.term);
        }
        return terms;
    }

    const qint64 version;
    // Once finished.
    std::optional<std::vector<KeyphraseSpot>> spots;
    // Shared with the pass that rescores the recording, whose task holds its own reference.
    const std::shared_ptr<AlignmentMemo> memo = std::make_shared<AlignmentMemo>();
    // Of the rescorer the listening was started with.
    const std::shared_ptr<SpanSimilarityMemo> similarities = std::make_shared<SpanSimilarityMemo>();
    // Compared by pointer with the rescorer of the boost, to tell whether the similarities still
    // fit its terms.
    const std::shared_ptr<VocabularyRescorer> build;

private:
    std::vector<KeyphraseSpot> spotsSoFar() const
    {
        // Empty once the spotting has failed, so alignment goes on without spots.
        return m_spotting ? m_spotting->spotsSoFar() : std::vector<KeyphraseSpot> {};
    }

    void fail(const QString& description)
    {
        // Dropping the spotting makes later feeds and the finish skip it, so the failure is logged
        // once.
        logListeningFailure(description);
        m_spotting.reset();
    }

    std::unique_ptr<KeyphraseSpotting> m_spotting;
    // The recording so far, lead-in first.
    std::vector<float> m_samples;
    // The settled words at the last successful alignment.
    int m_wordsAligned = 0;
    bool m_aligning = true;
};

std::unique_ptr<TranscriptBooster::Listening> VocabularyBooster::listen()
{
    const CustomVocabularyStore::VersionedSnapshot snapshot = m_state->store.versionedSnapshot();
    if (snapshot.words.isEmpty())
        return nullptr;
    // While the model is missing this starts its load and gives nothing, so this recording goes
    // without a listening and a later one may have it.
    const std::optional<State::Prepared> prepared = m_state->prepare(m_state, snapshot);
    // The CTC network looks at the whole recording at once.
    if (!prepared || !prepared->loaded.aligner)
        return nullptr;
    try {
        std::unique_ptr<KeyphraseSpotting> spotting
            = prepared->loaded.aligner->startSpotting(termTexts(*prepared->build), kMinimumSpotScore);
        // The last recording's listening still holds the engine: this one is boosted after it.
        if (!spotting)
            return nullptr;
        // The version and the rescorer come from the same snapshot, so boostHeard can judge
        // everything heard by comparing the version alone.
        return std::make_unique<Heard>(snapshot.version, prepared->build, std::move(spotting));
    } catch (const MirvaneError& error) {
        logListeningFailure(error.description());
    }
    return nullptr;
}

QString VocabularyBooster::boost(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    const AudioSamples& samples, const std::vector<ConfidenceWord>& words)
{
    // With nothing heard ahead, the pass spots the recording itself and aligns one span at a time.
    return boostSpotted(transcript, tokenTimings, samples, words, std::nullopt, nullptr, nullptr, nullptr);
}

QString VocabularyBooster::boostHeard(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    const AudioSamples& samples, const std::vector<ConfidenceWord>& words, Listening& listening)
{
    // A listening of another class gives null here and takes the plain boost.
    const auto* heard = dynamic_cast<const Heard*>(&listening);
    // Spots and alignments of other words than today's are no use.
    if (!heard || heard->version != m_state->store.versionedSnapshot().version)
        return boost(transcript, tokenTimings, samples, words);
    // The spots may be absent after a failed spotting; the alignments and similarities are handed
    // on all the same.
    return boostSpotted(
        transcript, tokenTimings, samples, words, heard->spots, heard->memo, heard->similarities, heard->build);
}

QStringList VocabularyBooster::termTexts(const VocabularyRescorer& rescorer)
{
    // Taken from the rescorer and not from the store, so the terms looked for in the audio are the
    // ones it scores.
    QStringList texts;
    for (const VocabularyTerm& term : rescorer.context().terms)
        texts.append(term.text);
    return texts;
}

QString VocabularyBooster::boostSpotted(const QString& transcript, const std::vector<TokenTiming>& tokenTimings,
    const AudioSamples& samples, const std::vector<ConfidenceWord>& words,
    const std::optional<std::vector<KeyphraseSpot>>& heardSpots, const std::shared_ptr<AlignmentMemo>& memo,
    std::shared_ptr<SpanSimilarityMemo> similarities, const std::shared_ptr<VocabularyRescorer>& heardBuild)
{
    const CustomVocabularyStore::VersionedSnapshot snapshot = m_state->store.versionedSnapshot();
    if (snapshot.words.isEmpty())
        return transcript;
    const std::optional<State::Prepared> prepared = m_state->prepare(m_state, snapshot);
    if (!prepared)
        return transcript;
    // Copies for the task: a later prepare may put another rescorer into the state while this pass
    // still works with its own.
    const BoosterAcoustics loaded = prepared->loaded;
    const std::shared_ptr<VocabularyRescorer> build = prepared->build;
    // Similarities are by the places of the terms of the rescorer they were computed for.
    if (heardBuild != build)
        similarities.reset();

    Task<QString> pass;
    {
        // NOTE: reading the tail and storing the new pass are one step, so passes run in the
        // order their boosts started.
        std::lock_guard lock(m_state->mutex);
        const Task<QString> previous = m_state->tail;
        // Everything is captured by value and the state is not among it, so the pass depends
        // neither on the caller's references nor on the booster still being there.
        pass = Task<QString>::start(m_state->tasks,
            [previous, transcript, tokenTimings, samples, words, loaded, build, heardSpots, memo, similarities] {
                if (previous.isValid()) {
                    try {
                        previous.wait();
                    } catch (...) {
                        // The previous pass only had to finish.
                    }
                }
                const VocabularyContext& context = build->context();
                // No audio, no frame to score.
                if (samples.empty())
                    return transcript;
                RescoringOutput output;
                if (loaded.spotter) {
                    // Only the log-probabilities: the rescorer finds the terms in them itself.
                    const CtcSpotting spotting
                        = loaded.spotter->spotWithLogProbs(samples, build->keywords(), kMinimumSpotScore);
                    if (spotting.logProbs.frameCount == 0)
                        return transcript;
                    output = build->rescoreTokenLevel(transcript, tokenTimings, spotting.logProbs, *loaded.tokenizer,
                        kContextWeight, kMargin, kMinimumSimilarity);
                } else {
                    // A list that is present but empty means the listening found no term, and it
                    // is used as it is. Only an absent list starts a spotting here.
                    const std::vector<KeyphraseSpot> spots = heardSpots
                        ? *heardSpots
                        : loaded.aligner->spot(samples, termTexts(*build), kMinimumSpotScore);
                    // A memo comes only from boostHeard, so its presence tells that a listening
                    // went before and two alignments may run at once.
                    output = build->rescore(transcript, tokenTimings, samples, spots, kContextWeight, kMargin,
                        kMinimumSimilarity, memo.get(), similarities.get(), memo ? kAlignmentsAtOnceAfterListening : 1);
                }
                std::vector<RescoringResult> candidates;
                for (const RescoringResult& result : output.results) {
                    if (!result.shouldReplace)
                        continue;
                    mlog(QStringLiteral("custom-words ")
                        + lengths(result.proposal.originalSpan, result.proposal.replacement));
                    candidates.push_back(result);
                }
                const TermTokenizer& tokenizer = *loaded.tokenizer;
                const QList<ConfidenceWord> confidenceWords(words.begin(), words.end());
                std::vector<RescoringResult> accepted;
                for (const RescoringResult& candidate : candidates) {
                    if (ReplacementAcceptance::isAcceptableReplacement(
                            candidate.proposal, context.terms, tokenizer, kContextWeight, confidenceWords))
                        accepted.push_back(candidate);
                }
                // Equal counts mean that nothing was rejected, so the rescorer's own text can be
                // taken whole. This also covers 0 candidates, where wasModified decides.
                if (accepted.size() == candidates.size())
                    return output.wasModified ? output.text : transcript;
                // The rescorer's text would contain the rejected replacements too, so the accepted
                // ones are put into the original transcript instead: of 3 candidates with 2
                // accepted, only those 2 are applied. With none accepted the transcript stays as
                // it was.
                if (!accepted.empty())
                    return applying(accepted, transcript);
                return transcript;
            });
        m_state->tail = pass;
    }
    // The mutex is free again during this wait, so other boosts can queue behind this pass and a
    // load can store its model. Errors thrown inside the pass come out here, and after logging
    // them the caller gets the transcript unchanged.
    try {
        return pass.wait();
    } catch (const MirvaneError& error) {
        mlog(QStringLiteral("✗ custom-words boost failed (%1) — using raw text.").arg(error.description()));
    } catch (const std::exception& error) {
        mlog(QStringLiteral("✗ custom-words boost failed (%1) — using raw text.").arg(QString::fromUtf8(error.what())));
    }
    return transcript;
}
