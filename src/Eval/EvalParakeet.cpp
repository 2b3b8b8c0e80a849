/*
 * Wires the dictation's transcriber to its booster and second ear for the evaluation runs. Both
 * helpers are built first and then handed over to the transcriber. warmUp loads the parts ahead of
 * the cases, and transcribe then passes one case's samples through the recognition stages.
 */
#include "Eval/EvalParakeet.h"

#include "Engine/Transcription/SecondEarTranscriber.h"
#include "Engine/Transcription/VocabularyBooster.h"
#include "Eval/EvalAudio.h"

EvalParakeet::EvalParakeet(
    SpeechEngine& engine, UserDefaults& defaults, TaskScope& tasks, const RuntimeSettings& settings)
    : m_store(defaults)
{
    auto booster = std::make_unique<VocabularyBooster>(m_store, tasks, VocabularyBooster::engineLoader(engine));
    auto secondEar = std::make_unique<SecondEarTranscriber>(engine, defaults, tasks,
        SecondEarTranscriber::defaultFolder(), SecondEarTranscriber::defaultBuildVersion(), settings);
    // Kept before the moves below empty the two local owners; warmUp needs direct access to both
    // helpers.
    m_booster = booster.get();
    m_secondEar = secondEar.get();
    m_transcriber = std::make_unique<ParakeetTranscriber>(
        engine, m_store, tasks, std::move(booster), std::move(secondEar), settings);
}

EvalParakeet::~EvalParakeet() = default;

void EvalParakeet::warmUp()
{
    try {
        m_transcriber->warmUpPrimary();
    } catch (...) {
        // Each case then reports the load's failure as its own.
    }
    m_booster->warmUpFully();
    m_secondEar->warmUpFully();
}

ParakeetTranscriber::Stages EvalParakeet::transcribe(const std::vector<float>& samples)
{
    return m_transcriber->transcribeStages(samples, EvalAudio::kSampleRate);
}
