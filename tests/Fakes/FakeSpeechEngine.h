#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/SpeechEngine.h"
#include "support/Gate.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

// A recognizer that answers with what the test wrote and keeps what it was given. `onDecode`
// runs on the decoding thread at the start of every decode (it may wait at a gate); with
// `holdUntilCancelled` the decode then stays until its task is cancelled.
class FakeRecognizer final : public SpeechRecognizer
{
public:
    Recognition decode(std::span<const float> samples, const QString& language) override
    {
        {
            std::lock_guard lock(mutex);
            decodedSamples.assign(samples.begin(), samples.end());
            languages.append(language);
        }
        if (onDecode)
            onDecode();
        if (holdUntilCancelled) {
            while (!CurrentTask::isCancelled())
                CurrentTask::sleep(Clock::system(), 3600);
            throw CancelledError();
        }
        std::lock_guard lock(mutex);
        if (!error.isEmpty())
            throw SpeechEngineError(error);
        return result;
    }

    std::mutex mutex;
    Recognition result;
    QString error;
    std::vector<float> decodedSamples;
    QStringList languages;
    std::function<void()> onDecode;
    std::atomic<bool> holdUntilCancelled = false;
};

// An engine whose downloads and loads the test scripts: they can be held at a gate or fail,
// and every call is recorded.
class FakeSpeechEngine final : public SpeechEngine
{
public:
    QString downloadModel(const QString& modelName, const QString& downloadBase) override
    {
        {
            std::lock_guard lock(mutex);
            downloads.append(modelName);
            downloadBases.append(downloadBase);
        }
        ++downloadCalls;
        if (downloadGate)
            downloadGate->pass();
        std::lock_guard lock(mutex);
        if (!downloadError.isEmpty())
            throw SpeechEngineError(downloadError);
        return QStringLiteral("/models/") + modelName;
    }

    std::shared_ptr<SpeechRecognizer> loadRecognizer(
        const QString& modelFolder, const QString& modelName, ComputeUnits units) override
    {
        std::lock_guard lock(mutex);
        loads.append(modelFolder + QLatin1Char('|') + modelName + QLatin1Char('|') + toString(units));
        return recognizer;
    }

    std::mutex mutex;
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    QString downloadError;
    Gate* downloadGate = nullptr;
    std::atomic<int> downloadCalls = 0;
    QStringList downloads;
    QStringList downloadBases;
    QStringList loads;
};
