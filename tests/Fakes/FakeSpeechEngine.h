#pragma once

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Speech/SpeechEngine.h"
#include "Platform/Speech/SpeechModelNotInstalledError.h"
#include "support/Gate.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>

// A recognizer that answers with what the test wrote (or through `answer`, when set) and keeps
// what it was given. `onDecode` runs on the decoding thread at the start of every decode (it may
// wait at a gate); with `holdUntilCancelled` the decode then stays until its task is cancelled.
// It keeps the custom words it was last primed with, and those each decode ran with.
// Its streams count what they were fed and answer at the finish as a decode does; they fail to
// start or on a feed when told to, wait at `feedGate` when one is set; after each feed they say
// they heard `heardSoFar` for good and `tentative` for now.
class FakeRecognizer final : public SpeechRecognizer
{
public:
    using Answer = std::function<Recognition(std::span<const float> samples)>;

    FakeRecognizer() = default;
    explicit FakeRecognizer(Answer answerWith)
        : answer(std::move(answerWith))
    {
    }

    QString engineName() const override { return QStringLiteral("fake"); }

    Recognition decode(std::span<const float> samples, const QString& language) override
    {
        ++decodeCalls;
        {
            std::lock_guard lock(mutex);
            decodedPrompt = vocabularyPrompt;
        }
        return respond(samples, language);
    }

    void setVocabularyPrompt(const QStringList& terms) override
    {
        std::lock_guard lock(mutex);
        vocabularyPrompt = terms;
    }

    std::unique_ptr<RecognitionStream> startStream(const QString& language) override
    {
        {
            std::lock_guard lock(mutex);
            if (!streamStartError.isEmpty())
                throw SpeechEngineError(streamStartError);
            decodedPrompt = vocabularyPrompt;
        }
        ++openStreams;
        return std::make_unique<Stream>(*this, language);
    }

    class Stream final : public RecognitionStream
    {
    public:
        Stream(FakeRecognizer& recognizer, QString language)
            : m_recognizer(recognizer)
            , m_language(std::move(language))
        {
        }
        ~Stream() override { --m_recognizer.openStreams; }

        void feed(std::span<const float> samples) override
        {
            if (m_recognizer.feedGate)
                m_recognizer.feedGate->pass();
            m_samples.insert(m_samples.end(), samples.begin(), samples.end());
            m_recognizer.streamedSampleCount += qsizetype(samples.size());
            std::lock_guard lock(m_recognizer.mutex);
            if (!m_recognizer.feedError.isEmpty())
                throw SpeechEngineError(m_recognizer.feedError);
            m_heard = m_recognizer.heardSoFar;
        }

        std::span<const TokenTiming> heardSoFar() const override { return m_heard; }

        std::vector<TokenTiming> heardTentatively() override
        {
            std::lock_guard lock(m_recognizer.mutex);
            return m_recognizer.tentative;
        }

        Recognition finish() override
        {
            {
                std::lock_guard lock(m_recognizer.mutex);
                m_recognizer.decodedPrompt = m_recognizer.vocabularyPrompt;
            }
            ++m_recognizer.finishedStreams;
            return m_recognizer.respond(m_samples, m_language);
        }

    private:
        FakeRecognizer& m_recognizer;
        QString m_language;
        std::vector<float> m_samples;
        std::vector<TokenTiming> m_heard;
    };

    std::mutex mutex;
    Recognition result;
    QString error;
    std::vector<float> decodedSamples;
    QStringList languages;
    QStringList vocabularyPrompt;
    // The prompt the last decode, or the last stream at its start and at its finish, ran with.
    QStringList decodedPrompt;
    std::function<void()> onDecode;
    std::atomic<bool> holdUntilCancelled = false;
    std::atomic<int> decodeCalls = 0;
    QString streamStartError;
    QString feedError;
    Gate* feedGate = nullptr;
    std::atomic<int> openStreams = 0;
    std::atomic<int> finishedStreams = 0;
    std::atomic<qsizetype> streamedSampleCount = 0;
    std::vector<TokenTiming> heardSoFar;
    std::vector<TokenTiming> tentative;
    const Answer answer;

private:
    Recognition respond(std::span<const float> samples, const QString& language)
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
        if (answer)
            return answer(samples);
        std::lock_guard lock(mutex);
        if (!error.isEmpty())
            throw SpeechEngineError(error);
        return result;
    }
};

// An engine whose downloads and loads the test scripts: they can be held at a gate or fail (all
// of them, or those of the models in `missingModels`; those in `notInstalledModels` are not
// installed; `installed` is what it lists as installed), and every call is recorded. Every load
// hands out the one `recognizer`, unless the engine was made with an answer told which model is
// decoding: then each load gets a recognizer of its own that answers through it.
class FakeSpeechEngine final : public SpeechEngine
{
public:
    using Answer = std::function<Recognition(const QString& modelName, std::span<const float> samples)>;

    FakeSpeechEngine() = default;
    explicit FakeSpeechEngine(Answer answer)
        : m_answer(std::move(answer))
    {
    }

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
        if (missingModels.contains(modelName))
            throw SpeechEngineError(QStringLiteral("no model named “%1”").arg(modelName));
        if (notInstalledModels.contains(modelName))
            throw SpeechModelNotInstalledError(QStringLiteral("“%1” is not installed").arg(modelName));
        return QStringLiteral("/models/") + modelName;
    }

    std::shared_ptr<SpeechRecognizer> loadRecognizer(
        const QString& modelFolder, const QString& modelName, ComputeUnits units) override
    {
        std::lock_guard lock(mutex);
        loads.append(modelFolder + QLatin1Char('|') + modelName + QLatin1Char('|') + toString(units));
        if (m_answer)
            return std::make_shared<FakeRecognizer>(
                [this, modelName](std::span<const float> samples) { return m_answer(modelName, samples); });
        return recognizer;
    }

    QStringList installedModels(const QString&) const override { return installed; }

    std::mutex mutex;
    std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
    QString downloadError;
    Gate* downloadGate = nullptr;
    std::atomic<int> downloadCalls = 0;
    QStringList downloads;
    QStringList downloadBases;
    QStringList missingModels;
    QStringList notInstalledModels;
    QStringList loads;
    // What the engine says is installed, the largest first.
    QStringList installed;

private:
    const Answer m_answer;
};
