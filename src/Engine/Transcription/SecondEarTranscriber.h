#pragma once

#include "Engine/Transcription/TranscriptRechecker.h"
#include "Platform/Foundation/RuntimeSettings.h"
#include "Platform/Speech/SpeechEngine.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ModelDownloads;
class QObject;
class TaskScope;
class UserDefaults;

// A second opinion on the words the first pass was unsure of: another engine profile ("the
// Whisper model", a wider search of the same acoustic model) hears the same padded audio, and
// a shaky word is replaced by the one word it heard at the same place, under strict rules. It
// never delays or fails a dictation. A crash breaker switches it off for the installed build
// after the application died twice during one of its decodes.
class SecondEarTranscriber final : public TranscriptRechecker
{
public:
    // A word of the second engine with its place in the audio.
    struct WhisperWord
    {
        QString text;
        float start = 0;
        float end = 0;
        float probability = 0;

        bool operator==(const WhisperWord&) const = default;
    };

    // The breaker's files are in `folder` (Application Support/mirvane); `buildVersion` names
    // the installed build in the strike file. `settings` hold the switch, the model, the
    // thresholds, the time-out and the placements.
    SecondEarTranscriber(SpeechEngine& engine, UserDefaults& defaults, TaskScope& tasks,
        QString folder = defaultFolder(), QString buildVersion = defaultBuildVersion(),
        const RuntimeSettings& settings = {}, ModelDownloads* downloads = nullptr);
    // An orderly end: a decode still running does not count as a crash at the next launch.
    ~SecondEarTranscriber() override;
    Q_DISABLE_COPY(SecondEarTranscriber)

    static QString defaultFolder();
    // The project version, or "dev".
    static QString defaultBuildVersion();

    // MIRVANE_SECOND_EAR's on/off words (`switchWord`) first, then the user default; off
    // without either. The default is read at every call.
    static bool isEnabled(const UserDefaults& defaults, const std::optional<QString>& switchWord);

    QString rescue(const QString& raw, const QString& current, const std::vector<ConfidenceWord>& words,
        const AudioSamples& samples) override;
    void prewarmIfEnabled() override;
    // Blocking: returns once the model is loaded or no load is running.
    void warmUpFully();
    // Starts the background load unless the breaker tripped, the model is loaded or loading.
    void startLoad();
    // Removes the in-flight marker and creates no new one: an orderly quit, also one during a
    // pass, is no crash. Runs by itself when the application is about to quit.
    void shutdown();

    // This build's strike count, computed once per instance (the application makes one).
    int strikes();
    QString inflightPath() const;
    QString strikesPath() const;

    // The replacement rule: each shaky word that exactly one second-engine word overlaps may
    // take that word's spelling, when the booster changed nothing and the counts line up.
    static QString merge(const QString& raw, const QString& current, const std::vector<ConfidenceWord>& words,
        const std::vector<int>& shaky, const std::vector<WhisperWord>& whisperWords, bool applyEnabled,
        float minWhisperProbability = 0.55f);
    // The replacement with the token's leading and trailing punctuation, and its capital.
    static QString replaceCore(const QString& token, const QString& replacement);
    // "cpu", "gpu", "ane", "all" and their long forms; anything else is the fallback.
    static ComputeUnits computePlacement(const std::optional<QString>& text, ComputeUnits fallback);

private:
    struct State;

    std::shared_ptr<State> m_state;
    std::unique_ptr<QObject> m_quitWatch;
};
