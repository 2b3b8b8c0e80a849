#pragma once

#include "Engine/Personalization/TargetContext.h"

#include <QString>

#include <memory>
#include <optional>

class Accessibility;
class MainQueue;
class SerialQueue;
class Workspace;

// Tells where a dictation goes: the frontmost application and, for a browser while website
// matching is on, the host of its active tab. The workspace is read on the main thread; the
// tab is read through accessibility on the serial queue "mirvane.personalization.applescript",
// one query at a time, each given up after the time limit.
// NOTE: capture and refresh block; call them from a worker, never from the main thread.
class ActiveTargetInspector
{
public:
    ActiveTargetInspector(
        MainQueue& mainQueue, Workspace& workspace, Accessibility& accessibility, double tabTimeLimitSeconds = 3.0);
    ~ActiveTargetInspector();
    ActiveTargetInspector(const ActiveTargetInspector&) = delete;
    ActiveTargetInspector& operator=(const ActiveTargetInspector&) = delete;

    // The frontmost application, with its active tab's host when `siteMatchingEnabled` and it
    // is a scriptable browser.
    TargetContext capture(bool siteMatchingEnabled);
    // `captured` unchanged while the same application is in front, else a new capture.
    TargetContext refresh(const TargetContext& captured, bool siteMatchingEnabled);

    // Linux has no per-application consent for reading another program's interface, so there
    // is nothing to ask for ahead of time: this does nothing.
    static void primeAutomationConsent() { }

private:
    struct Frontmost;

    Frontmost readFrontmost();
    std::optional<QString> activeTabHost(const QString& bundleID, std::optional<qint64> pid);
    std::optional<QString> readTabHost(const QString& bundleID, std::optional<qint64> pid);

    MainQueue& m_mainQueue;
    Workspace& m_workspace;
    Accessibility& m_accessibility;
    double m_tabTimeLimit;
    std::unique_ptr<SerialQueue> m_tabQueue;
};
