#pragma once

#include "Engine/Transcription/ModelDownloads.h"
#include "Engine/Transcription/ModelLoad.h"

#include <QString>

#include <memory>
#include <mutex>

// The model that hears the dictations while the wanted one is not here, and whether the wanted
// one has landed since. Any thread.
class ModelStandIn
{
public:
    ModelStandIn(QString wanted, ModelDownloads* downloads);

    QString wanted() const;
    // Another model is wanted from now on (the loaded one is the owner's to drop); false when
    // it already was.
    bool setWanted(const QString& wanted);
    // What the latest load loaded in place of the wanted model; empty when it loaded that one.
    void record(const QString& standIn);
    // Whether the wanted model has landed since a stand-in was loaded: true for one caller only,
    // the one that reloads, so that a dictation and the landing do not both load the model.
    bool takeOutlived();
    // Says which model heard, when a stand-in did.
    void logHeard() const;

    // The owner's `load` starts again, off the dictation's path, once its wanted model lands
    // where a stand-in was loaded (a transcriber not in use loads nothing); not after the owner
    // has gone.
    template <typename Owner, typename Model>
    static void reloadWhenLanded(
        ModelDownloads* downloads, const std::shared_ptr<Owner>& owner, ModelLoad<Model> Owner::*load)
    {
        if (!downloads)
            return;
        downloads->addReadyListener([weak = std::weak_ptr<Owner>(owner), load](const QString& name) {
            const std::shared_ptr<Owner> shared = weak.lock();
            if (!shared || name != shared->standIn.wanted() || !shared->standIn.takeOutlived())
                return;
            (shared.get()->*load).forget();
            try {
                (shared.get()->*load).get();
            } catch (...) {
                // The next dictation tries the load again.
            }
        });
    }

private:
    ModelDownloads* const m_downloads;
    mutable std::mutex m_mutex;
    QString m_wanted;
    QString m_standIn;
};
