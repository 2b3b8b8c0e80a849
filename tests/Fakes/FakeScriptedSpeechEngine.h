/*
 * Replaces real models with one function of the test: a download returns a made-up folder, a load
 * returns a new recognizer bound to the model's name, and a decode passes that name and the
 * samples to the function. Recognizers keep a reference to the engine, so it must outlive them.
 */
#pragma once

#include "Platform/Speech/SpeechEngine.h"

#include <QStringList>

#include <functional>
#include <map>
#include <mutex>

// An engine whose recognizers answer through a function of the test, told which model is
// decoding; the models named in `missingModels` fail to download.
class FakeScriptedSpeechEngine final : public SpeechEngine
{
public:
    using Answer = std::function<Recognition(const QString& modelName, std::span<const float> samples)>;

    explicit FakeScriptedSpeechEngine(Answer answer)
        : m_answer(std::move(answer))
    {
    }

    QString downloadModel(const QString& modelName, const QString&) override
    {
        std::lock_guard lock(m_mutex);
        if (missingModels.contains(modelName))
            throw SpeechEngineError(QStringLiteral("no model named “%1”").arg(modelName));
        return QStringLiteral("/models/") + modelName;
    }

    std::shared_ptr<SpeechRecognizer> loadRecognizer(const QString&, const QString& modelName, ComputeUnits) override
    {
        std::lock_guard lock(m_mutex);
        // Loading the same model twice leaves its name here twice.
        loads.append(modelName);
        return std::make_shared<Recognizer>(*this, modelName);
    }

    QStringList missingModels;
    QStringList loads;

private:
    class Recognizer final : public SpeechRecognizer
    {
    public:
        Recognizer(FakeScriptedSpeechEngine& engine, QString modelName)
            : m_engine(engine)
            , m_modelName(std::move(modelName))
        {
        }

        Recognition decode(std::span<const float> samples, const QString&) override
        {
            // The mutex is not held here, so decodes on several threads can be inside the function
            // at once.
            return m_engine.m_answer(m_modelName, samples);
        }

    private:
        FakeScriptedSpeechEngine& m_engine;
        QString m_modelName;
    };

    Answer m_answer;
    std::mutex m_mutex;
};
