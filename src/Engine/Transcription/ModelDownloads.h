#pragma once

#include "Engine/Transcription/ModelCatalog.h"
#include "Platform/ModelHub/HubDownload.h"

#include <QUrl>

#include <functional>
#include <memory>

class HttpClient;
class TaskScope;
class UserDefaults;

// The speech models' downloads from the model hub, one at a time, in the background: the
// transcribers ask for the model they are set to, and go on with one that is here until it is
// whole; the Home page, the HUD and the settings show and steer it.
class ModelDownloads
{
public:
    enum class Phase { idle, downloading, failed, cancelled, finished };
    struct Status
    {
        QString model;
        Phase phase = Phase::idle;
        DownloadProgress progress;
        // Why it failed, or why it did not start.
        QString message;
    };

    struct Options
    {
        QUrl endpoint;
        HubDownload::Limits limits;
        // NetworkManager's verdict, asked before each start.
        std::function<bool()> isMetered;
        HubDownload::AccessToken accessToken;
    };

    ModelDownloads(const HttpClient& http, TaskScope& tasks, UserDefaults& defaults, Options options);
    ~ModelDownloads();
    ModelDownloads(const ModelDownloads&) = delete;
    ModelDownloads& operator=(const ModelDownloads&) = delete;

    // Whether the named model is whole here. A known model that is not starts downloading,
    // unless the settings keep Mirvane to the models here, the connection is metered (and the
    // user has not allowed that), or another download runs; the status says which. Any thread.
    bool request(const QString& name);
    // Like request, but also over a metered connection: the user asked for this one.
    void start(const QString& name);
    void cancel();
    // Why no download may start now unless the user asks for it (the settings, a metered
    // connection); nothing when one may. The formatting model's downloads follow it too.
    std::optional<QString> refusal() const;
    // Removes a downloaded model's folder; false when there is none, or it is the running one.
    bool remove(const QString& name);
    bool isPresent(const QString& name) const;

    Status status() const;
    // Called on the download's thread at every change of the status (progress a few times a second).
    void setObserver(std::function<void(const Status&)> observer);
    // Called on the download's thread once a model has landed whole.
    void addReadyListener(std::function<void(const QString& name)> listener);

private:
    struct Shared;
    void begin(const ModelEntry& entry, bool userAsked);

    std::shared_ptr<Shared> m_shared;
};
