/*
 * Downloads catalog models in the background and reports how each download goes. request() and
 * start() lead to begin(), which weighs the settings, a task already running and the last status
 * before it starts Shared::run. That lists the repository, downloads the files, publishes each
 * step to the observer and finally tells the ready listeners. The object and the running task both
 * hold Shared, whose mutex guards the status, the task and the callbacks; the callbacks themselves
 * are called with it released.
 */
#include "Engine/Transcription/ModelDownloads.h"

#include "Engine/Transcription/TranscriptionSettingsKeys.h"
#include "Platform/Foundation/FileTree.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Task.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/ModelHub/ModelHubError.h"

#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

QString downloadSize(qint64 bytes)
{
    // Decimal megabytes without a fraction: 1,530,000,000 bytes give "1530 MB".
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 0);
}

QString presentOnlyRefusal()
{
    return QStringLiteral("the settings keep Mirvane to the models already here");
}

} // namespace

struct ModelDownloads::Shared
{
    Shared(const HttpClient& http, TaskScope& tasks, UserDefaults& defaults, Options options)
        : http(http)
        , tasks(tasks)
        , defaults(defaults)
        , options(std::move(options))
    {
    }

    void publish(const Status& next)
    {
        // The observer is copied under the lock and called after it, since one that calls status()
        // or cancel() would otherwise lock the same mutex twice.
        std::function<void(const Status&)> notify;
        {
            std::lock_guard lock(mutex);
            status = next;
            notify = observer;
        }
        if (notify)
            notify(next);
    }

    void run(const ModelEntry& entry)
    {
        const QString target = ModelCatalog::folderFor(entry);
        mlog(QStringLiteral("⬇︎ downloading model '%1' from %2 (%3, about %4)…")
                 .arg(entry.name, options.endpoint.toString(), entry.repository.text(),
                     downloadSize(entry.downloadBytes)));
        Status next {entry.name, Phase::downloading, {}, {}};
        publish(next);
        // One token serves the listing and the download, and later tells a cancellation from a
        // failure.
        const std::stop_token stop = CurrentTask::stopToken();
        try {
            const HubDownload download(
                http, options.endpoint, options.limits, HubDownload::freeSpaceOnDisk, options.accessToken);
            // Makes only the folder above the model's own.
            QDir().mkpath(QFileInfo(target).absolutePath());
            const HubListing listing = download.listing(entry.repository, QStringLiteral("main"), stop);
            download.download(
                entry.repository, listing, entry.patterns, target,
                [&](const DownloadProgress& progress) {
                    // Kept in `next`, so the finished status and the log line still have the last
                    // totals.
                    next.progress = progress;
                    publish(next);
                },
                stop);
        } catch (const ModelHubError& error) {
            const bool cancelled = stop.stop_requested();
            // Partial files are deleted only when the user cancelled; a stop from the destructor
            // leaves the staging folder in place.
            if (cancelled && userCancelled)
                FileTree::remove(HubDownload::stagingFolder(target));
            next.phase = cancelled ? Phase::cancelled : Phase::failed;
            next.message = error.description();
            mlog(QStringLiteral("✗ model '%1' not downloaded: %2").arg(entry.name, next.message));
            publish(next);
            return;
        }
        next.phase = Phase::finished;
        mlog(QStringLiteral("✓ model '%1' downloaded and verified (%2) → %3")
                 .arg(entry.name, downloadSize(next.progress.totalBytes), target));
        publish(next);
        // Called on the task's thread with the lock released. The task still counts as running
        // meanwhile, so a listener that asks for another download starts none.
        std::vector<std::function<void(const QString&)>> notify;
        {
            std::lock_guard lock(mutex);
            notify = readyListeners;
        }
        for (const auto& listener : notify)
            listener(entry.name);
    }

    // These references are used by the running task too, so what they refer to must outlive it,
    // not just ModelDownloads.
    const HttpClient& http;
    TaskScope& tasks;
    UserDefaults& defaults;
    const Options options;
    mutable std::mutex mutex;
    Status status;
    std::function<void(const Status&)> observer;
    std::vector<std::function<void(const QString&)>> readyListeners;
    Task<void> task;
    // Atomic because run() reads it without the mutex.
    std::atomic<bool> userCancelled = false;
};

ModelDownloads::ModelDownloads(const HttpClient& http, TaskScope& tasks, UserDefaults& defaults, Options options)
    : m_shared(std::make_shared<Shared>(http, tasks, defaults, std::move(options)))
{
}

ModelDownloads::~ModelDownloads()
{
    // Asks the task to stop but does not wait for it; the task's own hold on Shared keeps the
    // state alive until it ends.
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->task.isValid())
        m_shared->task.cancel();
}

bool ModelDownloads::isPresent(const QString& name) const
{
    const ModelEntry* entry = ModelCatalog::find(name);
    return entry && ModelCatalog::isPresent(*entry);
}

bool ModelDownloads::request(const QString& name)
{
    const ModelEntry* entry = ModelCatalog::find(name);
    // True only for a model that is here. An unknown name gives false and starts nothing; a
    // missing model gives false and may start its download.
    if (!entry || ModelCatalog::isPresent(*entry))
        return entry != nullptr;
    begin(*entry, false);
    return false;
}

void ModelDownloads::start(const QString& name)
{
    // Counts as asked by the user, which lifts the limits on retries and metered connections but
    // not the setting that allows only models already here.
    if (const ModelEntry* entry = ModelCatalog::find(name); entry && !ModelCatalog::isPresent(*entry))
        begin(*entry, true);
}

void ModelDownloads::begin(const ModelEntry& entry, bool userAsked)
{
    const auto refuse = [&](const QString& why) {
        {
            std::lock_guard lock(m_shared->mutex);
            // The same refusal for the same model is logged and published once, however often the
            // model is requested.
            if (m_shared->status.model == entry.name && m_shared->status.message == why)
                return;
        }
        mlog(QStringLiteral("model '%1' is not here and is not downloaded: %2").arg(entry.name, why));
        m_shared->publish(Status {entry.name, Phase::failed, {}, why});
    };
    if (m_shared->defaults.boolean(TranscriptionSettingsKeys::modelsPresentOnly).valueOr(false)) {
        refuse(presentOnlyRefusal());
        return;
    }
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_shared->task.isValid() && !m_shared->task.isFinished())
            return;
        // A failed download is tried again only when the user asks, or at the next start.
        if (!userAsked && m_shared->status.model == entry.name && m_shared->status.phase != Phase::idle)
            return;
    }
    // Asked with the mutex released, since refusal() may call the isMetered function supplied in
    // the options.
    if (const std::optional<QString> why = refusal(); why && !userAsked) {
        refuse(*why);
        return;
    }
    std::lock_guard lock(m_shared->mutex);
    // Left set from an earlier cancel, it would make a stop by the destructor delete the new
    // download's partial files.
    m_shared->userCancelled = false;
    // Written directly because publish() would lock the mutex held here; run() tells the observer.
    m_shared->status = Status {entry.name, Phase::downloading, {}, {}};
    m_shared->task = Task<void>::start(m_shared->tasks, [shared = m_shared, entry] { shared->run(entry); });
}

std::optional<QString> ModelDownloads::refusal() const
{
    if (m_shared->defaults.boolean(TranscriptionSettingsKeys::modelsPresentOnly).valueOr(false))
        return presentOnlyRefusal();
    // The connection is checked only when the setting does not allow metered downloads; without an
    // isMetered function it counts as unmetered.
    if (!m_shared->defaults.boolean(TranscriptionSettingsKeys::modelsOnMetered).valueOr(false)
        && m_shared->options.isMetered && m_shared->options.isMetered())
        return QStringLiteral("the connection is metered; Settings › Speech models can allow downloads on it");
    return std::nullopt;
}

void ModelDownloads::cancel()
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->task.isValid() || m_shared->task.isFinished())
        return;
    // Set before the cancel, so that run() finds it when the stop reaches it.
    m_shared->userCancelled = true;
    m_shared->task.cancel();
}

bool ModelDownloads::remove(const QString& name)
{
    const ModelEntry* entry = ModelCatalog::find(name);
    if (!entry)
        return false;
    {
        std::lock_guard lock(m_shared->mutex);
        // Only this model's own download blocks its removal; another model may be downloading.
        if (m_shared->status.model == name && m_shared->task.isValid() && !m_shared->task.isFinished())
            return false;
    }
    // A Whisper copy in the engine's cache is not touched, and isPresent() still finds it.
    const QString folder = ModelCatalog::folderFor(*entry);
    if (!QFileInfo::exists(folder))
        return false;
    mlog(QStringLiteral("model '%1' removed from %2").arg(name, folder));
    return FileTree::remove(folder);
}

ModelDownloads::Status ModelDownloads::status() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->status;
}

void ModelDownloads::setObserver(std::function<void(const Status&)> observer)
{
    std::lock_guard lock(m_shared->mutex);
    // Replaces the previous observer. It is called on the download's thread, or on the caller's
    // when begin() refuses.
    m_shared->observer = std::move(observer);
}

void ModelDownloads::addReadyListener(std::function<void(const QString& name)> listener)
{
    std::lock_guard lock(m_shared->mutex);
    // Listeners add up and are each called after every finished download, with the model's name.
    m_shared->readyListeners.push_back(std::move(listener));
}
