/*
 * Finds the target of a dictation in two steps: the application in front, then, if it is a known
 * browser, the host of its active tab. The second step runs as a queued task while the caller
 * waits on a shared one-shot answer, which either the task or the time limit settles. A failed or
 * late tab read just leaves the host absent, so the caller still gets the application.
 */
#include "Engine/Personalization/ActiveTargetInspector.h"

#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/SerialQueue.h"
#include "Platform/Windows/Workspace.h"

#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The host as the address writes it (QUrl lower-cases it); absent when there is none.
std::optional<QString> hostOf(const QString& address)
{
    const QUrl url(address);
    if (!url.isValid())
        return std::nullopt;
    const QString host = url.host();
    if (host.isEmpty())
        return std::nullopt;
    const qsizetype authority = address.indexOf(QLatin1String("//"));
    const qsizetype at = authority < 0 ? -1 : address.indexOf(host, authority + 2, Qt::CaseInsensitive);
    return at < 0 ? host : address.mid(at, host.size());
}

// One query's answer, delivered once: by the reader or by the time limit, whichever comes first.
struct Delivery
{
    std::mutex mutex;
    std::condition_variable condition;
    bool delivered = false;
    std::optional<QString> host;

    void deliver(std::optional<QString> value)
    {
        {
            std::lock_guard lock(mutex);
            if (delivered)
                return;
            delivered = true;
            host = std::move(value);
        }
        condition.notify_all();
    }
};

} // namespace

// The pid travels with the context so that the tab is read from the same process that was seen in
// front.
struct ActiveTargetInspector::Frontmost
{
    TargetContext context;
    std::optional<qint64> pid;
};

ActiveTargetInspector::ActiveTargetInspector(
    MainQueue& mainQueue, Workspace& workspace, Accessibility& accessibility, double tabTimeLimitSeconds)
    : m_mainQueue(mainQueue)
    , m_workspace(workspace)
    , m_accessibility(accessibility)
    , m_tabTimeLimit(tabTimeLimitSeconds)
    , m_tabQueue(std::make_unique<SerialQueue>(QStringLiteral("mirvane.personalization.applescript")))
{
}

// Defined here because SerialQueue is incomplete in the header and unique_ptr needs the full type
// to delete it.
ActiveTargetInspector::~ActiveTargetInspector() = default;

ActiveTargetInspector::Frontmost ActiveTargetInspector::readFrontmost()
{
    const auto read = [this] { return m_workspace.frontmostApplication(); };
    const std::optional<ApplicationInfo> app = m_mainQueue.isMainThread() ? read() : m_mainQueue.invoke(read);
    if (!app)
        return {};
    return {{app->desktopId, app->name, std::nullopt}, app->pid};
}

TargetContext ActiveTargetInspector::capture(bool siteMatchingEnabled)
{
    Frontmost front = readFrontmost();
    const std::optional<QString>& bundleID = front.context.bundleID;
    if (!siteMatchingEnabled || !bundleID || !TargetContext::scriptableBrowsers().contains(*bundleID))
        return front.context;
    front.context.host = activeTabHost(*bundleID, front.pid);
    return front.context;
}

TargetContext ActiveTargetInspector::refresh(const TargetContext& captured, bool siteMatchingEnabled)
{
    // Only the application id is compared, so moving to another tab of the same browser keeps the
    // captured host.
    if (readFrontmost().context.bundleID == captured.bundleID)
        return captured;
    return capture(siteMatchingEnabled);
}

std::optional<QString> ActiveTargetInspector::activeTabHost(const QString& bundleID, std::optional<qint64> pid)
{
    // Shared ownership keeps the answer alive for a reader that finishes after this method has
    // returned.
    auto delivery = std::make_shared<Delivery>();
    // The read is not cancelled at the time limit: it runs to its end and its answer is dropped.
    m_tabQueue->async([this, delivery, bundleID, pid] { delivery->deliver(readTabHost(bundleID, pid)); });

    std::unique_lock lock(delivery->mutex);
    const auto limit = std::chrono::duration<double>(m_tabTimeLimit);
    // The predicate covers an answer that came before the wait began, as well as wake-ups without
    // one. The limit also counts time spent queued behind an earlier read.
    if (delivery->condition.wait_for(lock, limit, [&] { return delivery->delivered; }))
        return delivery->host;
    // Set while the lock is held again after the wait, so a late deliver() finds the query settled
    // and returns without storing its value.
    delivery->delivered = true;
    lock.unlock();
    mlog(QStringLiteral("🌐 site read timed out for %1 — using app-level style").arg(bundleID));
    return std::nullopt;
}

std::optional<QString> ActiveTargetInspector::readTabHost(const QString& bundleID, std::optional<qint64> pid)
{
    if (!pid)
        return std::nullopt;
    const AccessibilityText url = m_accessibility.activeDocumentUrl(*pid);
    if (url.error) {
        mlog(QStringLiteral("🌐 site read skipped for %1: %2").arg(bundleID, *url.error));
        return std::nullopt;
    }
    if (!url.value)
        return std::nullopt;
    return hostOf(*url.value);
}
