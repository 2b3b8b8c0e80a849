/*
 * Listens for a change of the stored primary-model setting and switches the live transcriber to
 * match. A change runs apply(), which either switches straight away or, for a Whisper model that
 * is not present, records its name as pending and starts the download; landed() finishes the
 * switch when that same name is reported ready. The settings connection owns the shared block and
 * the download listener holds it weakly; the block's mutex guards the pending name.
 */
#include "Engine/Transcription/PrimaryModelSwitch.h"

#include "Engine/Transcription/ModelChoice.h"
#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Transcription/SwitchableTranscriber.h"
#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Engine/Transcription/WhisperTranscriber.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/UserDefaults.h"

#include <mutex>

struct PrimaryModelSwitch::Shared
{
    Shared(SwitchableTranscriber& transcriber, WhisperTranscriber& whisper, ModelDownloads* downloads,
        UserDefaults& defaults, RuntimeSettings runtime)
        : transcriber(transcriber)
        , whisper(whisper)
        , downloads(downloads)
        , defaults(defaults)
        , runtime(std::move(runtime))
    {
    }

    void apply()
    {
        const RuntimeSettings chosen = ModelChoice::applied(runtime, defaults);
        if (mainTranscriptionModel(chosen.mainModel) == MainTranscriptionModel::parakeet) {
            // Clears the pending name, so a Whisper download still running for an earlier choice
            // no longer takes over when it lands.
            setPending({});
            mlog(QStringLiteral("primary model: Parakeet, chosen in Settings"));
            use(MainTranscriptionModel::parakeet);
            return;
        }
        const QString name = WhisperTranscriber::modelName(chosen.whisperModel);
        if (downloads && !downloads->isPresent(name)) {
            // The name is recorded before the download starts, so a report that arrives during
            // start() already finds it.
            setPending(name);
            mlog(QStringLiteral("primary model: Whisper '%1', chosen in Settings, takes over once it has downloaded")
                     .arg(name));
            downloads->start(name);
            return;
        }
        setPending({});
        switchToWhisper(name);
    }

    void landed(const QString& name)
    {
        {
            // Check and clear share one lock, so one choice switches once even if its name is
            // reported twice; the lock is released before the switch calls into other objects.
            std::lock_guard lock(mutex);
            if (name != pending)
                return;
            pending.clear();
        }
        switchToWhisper(name);
    }

    void switchToWhisper(const QString& name)
    {
        mlog(QStringLiteral("primary model: Whisper '%1', chosen in Settings").arg(name));
        whisper.setModel(name);
        use(MainTranscriptionModel::whisper);
    }

    void use(MainTranscriptionModel model)
    {
        transcriber.choose(model);
        transcriber.prewarm();
    }

    void setPending(const QString& name)
    {
        std::lock_guard lock(mutex);
        pending = name;
    }

    SwitchableTranscriber& transcriber;
    WhisperTranscriber& whisper;
    ModelDownloads* const downloads;
    UserDefaults& defaults;
    const RuntimeSettings runtime;
    std::mutex mutex;
    // The model chosen that is still downloading.
    QString pending;
};

PrimaryModelSwitch::PrimaryModelSwitch(SwitchableTranscriber& transcriber, WhisperTranscriber& whisper,
    ModelDownloads* downloads, UserDefaults& defaults, RuntimeSettings runtime)
    : m_shared(std::make_shared<Shared>(transcriber, whisper, downloads, defaults, std::move(runtime)))
{
    if (m_shared->runtime.mainModel || m_shared->runtime.whisperModel)
        return;
    m_connection = QObject::connect(&defaults, &UserDefaults::changed, [shared = m_shared](const QString& key) {
        if (key == TranscriptionSettingsKeys::primaryModel)
            shared->apply();
    });
    if (downloads) {
        // The destructor does not remove this listener, hence the weak pointer: a download that
        // lands after the switch is gone finds nothing to call.
        downloads->addReadyListener([weak = std::weak_ptr<Shared>(m_shared)](const QString& name) {
            if (const std::shared_ptr<Shared> shared = weak.lock())
                shared->landed(name);
        });
    }
}

PrimaryModelSwitch::~PrimaryModelSwitch()
{
    QObject::disconnect(m_connection);
}
