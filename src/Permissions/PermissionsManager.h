#pragma once

#include "Platform/Foundation/LifetimeGuard.h"
#include "Platform/Foundation/WorkItem.h"
#include "Platform/Permissions/MicrophonePermission.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccessibilityPermission;
class Clock;
class DesktopSettings;
class MainQueue;
class UserDefaults;

// The last known state of the microphone and Accessibility permissions, the ways to ask for
// them, and the announcements of Accessibility changes (at once, then again while the desktop
// settles). Main thread only.
class PermissionsManager
{
public:
    // One announcement of an Accessibility change: the change itself, or a recheck `delay`
    // seconds after it.
    struct AccessibilityChangePhase
    {
        enum class Kind { recheck, broadcast };
        Kind kind = Kind::broadcast;
        double delay = 0;

        static AccessibilityChangePhase broadcast() { return {Kind::broadcast, 0}; }
        static AccessibilityChangePhase recheck(double delay) { return {Kind::recheck, delay}; }
        bool operator==(const AccessibilityChangePhase&) const = default;
    };

    static constexpr const char* accessibilityAnchor = "Privacy_Accessibility";
    static constexpr const char* microphoneAnchor = "Privacy_Microphone";
    // Changes announced closer together than this are taken as one, announced at the end.
    static constexpr double minimumChangeInterval = 1.0;

    PermissionsManager(AccessibilityPermission& accessibility, MicrophonePermission& microphone,
        DesktopSettings& settings, MainQueue& mainQueue, Clock& clock, UserDefaults& defaults);
    ~PermissionsManager();
    PermissionsManager(const PermissionsManager&) = delete;
    PermissionsManager& operator=(const PermissionsManager&) = delete;

    // As last read or requested; written by their owners (the model's refresh, the tap trust
    // rule). The manager never polls.
    bool microphoneGranted = false;
    bool accessibilityGranted = false;

    // Called with the words to show when no settings panel can be opened.
    std::function<void(const QString& explanation)> onSettingsHelp;

    // Reads of the platform's state, for the model's refresh.
    bool isAccessibilityTrusted() const;
    MicrophoneAuthorization microphoneStatus() const;

    // Replaces any earlier handler.
    void observeAccessibilityChanges(std::function<void(AccessibilityChangePhase)> handler);
    void requestAccessibility();
    // Completions of calls made while a request is outstanding get that request's answer.
    void requestMicrophone(std::function<void(bool)> completion);
    void openSettings(const QString& anchor);

    bool microphoneRequestInFlight() const { return m_microphoneRequestInFlight; }

private:
    void accessibilityChanged();
    void announceAccessibilityChange();

    AccessibilityPermission& m_accessibility;
    MicrophonePermission& m_microphone;
    DesktopSettings& m_settings;
    MainQueue& m_mainQueue;
    Clock& m_clock;
    UserDefaults& m_defaults;
    // Queued work and callbacks check it.
    LifetimeGuard m_lifetime;

    bool m_microphoneRequestInFlight = false;
    std::vector<std::function<void(bool)>> m_microphoneCompletions;
    std::function<void(AccessibilityChangePhase)> m_accessibilityHandler;
    std::vector<WorkItem> m_accessibilityRechecks;
    std::optional<double> m_lastChangeAt;
    WorkItem m_pendingChange;
};
