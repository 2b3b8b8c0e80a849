#pragma once

#include "Engine/Transcription/ParakeetTranscriber.h"
#include "Engine/Vocabulary/CustomVocabularyStore.h"
#include "Platform/Foundation/RuntimeSettings.h"

#include <memory>

class SecondEarTranscriber;
class SpeechEngine;
class TaskScope;
class UserDefaults;
class VocabularyBooster;

// The dictation's recognition pass as the evaluation runs drive it: the user's custom words,
// the primary transcriber with its booster and second ear, all loaded before the first case so
// that no load falls inside a case.
class EvalParakeet
{
public:
    EvalParakeet(SpeechEngine& engine, UserDefaults& defaults, TaskScope& tasks, const RuntimeSettings& settings);
    ~EvalParakeet();
    EvalParakeet(const EvalParakeet&) = delete;
    EvalParakeet& operator=(const EvalParakeet&) = delete;

    CustomVocabularyStore& store() { return m_store; }

    // Blocking: the primary model, then the booster when there are custom words, then the
    // second ear when it is switched on. A failed load is left for the cases to report.
    void warmUp();
    // Throws the load's or the decode's error.
    ParakeetTranscriber::Stages transcribe(const std::vector<float>& samples);

private:
    CustomVocabularyStore m_store;
    VocabularyBooster* m_booster;
    SecondEarTranscriber* m_secondEar;
    std::unique_ptr<ParakeetTranscriber> m_transcriber;
};
