#pragma once

#include "Platform/Keychain/KeychainItem.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The keychain writes of stores whose value lives in memory, with the keychain item as its
// copy (the usage ledger, the heartbeat's words), on one worker thread of their own and in the
// order they were asked for, so that no caller waits for the secret service: a write takes
// 12-16 ms as a rule and 80 ms or more on a busy keyring, and a dictation books before its paste.
// Callable from any thread.
class KeychainWriteQueue
{
public:
    explicit KeychainWriteQueue(Keychain& keychain);
    // Finishes everything still queued; finish() first bounds how long that takes.
    ~KeychainWriteQueue();
    KeychainWriteQueue(const KeychainWriteQueue&) = delete;
    KeychainWriteQueue& operator=(const KeychainWriteQueue&) = delete;

    Keychain& keychain() const { return m_keychain; }

    // Queues `data` as the item's new value and returns at once. A write of the same item that is
    // still waiting takes the new data in its place: only an item's newest value is worth writing.
    // `onFailure` runs on the worker, with the reason, when nothing was stored.
    void write(const KeychainItem& item, QByteArray data, std::function<void(const QString&)> onFailure = {});
    // Queues keychain calls that belong together (keep a copy, then replace the item). They run
    // after everything queued before them, and no write queued later is folded into an earlier one.
    void async(std::function<void()> job);
    // Reads the item once the writes queued before have run, so it sees the newest value.
    KeychainRead read(const KeychainItem& item);
    // Returns once everything queued so far has run (or was dropped by finish()).
    void waitForWrites();
    // For the quit: waits until everything queued has run or the deadline passes, then drops what
    // has not started (the job under way still ends) and logs it. Returns how many were dropped.
    int finish(QDeadlineTimer deadline);

private:
    struct Job
    {
        std::uint64_t number = 0;
        // A plain write of `item`; otherwise `run`.
        std::optional<KeychainItem> item;
        QByteArray data;
        std::function<void(const QString&)> onFailure;
        std::function<void()> run;
    };

    void enqueue(Job job);
    void work();
    bool isWorker() const { return std::this_thread::get_id() == m_worker.get_id(); }

    Keychain& m_keychain;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::uint64_t m_queued = 0;
    // Jobs run in order: every job up to this number has run.
    std::uint64_t m_finished = 0;
    bool m_running = false;
    bool m_stopping = false;
    // NOTE: last, so that the members it uses exist before it starts.
    std::thread m_worker;
};
