/*
 * Passes on Accessibility changes and carries out permission requests. A platform change goes
 * through accessibilityChanged(), which thins out bursts, to announceAccessibilityChange(), which
 * calls the handler at once and queues the rechecks. Both share the time of the last announcement,
 * the queued rechecks and the one pending announcement. Requests either record a known answer, ask
 * the platform, or lead to the settings panel, with a written explanation when no panel opens.
 */
#include "Permissions/PermissionsManager.h"

#include "Permissions/PermissionsSettingsKeys.h"
#include "Platform/Accessibility/AccessibilityPermission.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/InstallLocation.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Permissions/DesktopSettings.h"

namespace {

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Shortest decimal form that still reads as a fraction: 0.15, 0.5, 2.0.
QString delayText(double seconds)
{
    QString text = QString::number(seconds, 'g', 15);
    // The 'g' format writes 2.0 as "2", so the fraction is put back.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// Seconds counted from the announcement, not from one another.
constexpr double recheckDelays[] = {0.15, 0.5, 2.0};

} // namespace

PermissionsManager::PermissionsManager(AccessibilityPermission& accessibility, MicrophonePermission& microphone,
    DesktopSettings& settings, MainQueue& mainQueue, Clock& clock, UserDefaults& defaults)
    : m_accessibility(accessibility)
    , m_microphone(microphone)
    , m_settings(settings)
    , m_mainQueue(mainQueue)
    , m_clock(clock)
    , m_defaults(defaults)
{
}

PermissionsManager::~PermissionsManager()
{
    // Revoked first, so that a callback still on its way finds the guard dead and leaves the
    // members alone.
    m_lifetime.revoke();
    for (WorkItem& item : m_accessibilityRechecks)
        item.cancel();
    m_pendingChange.cancel();
    // Puts an empty callback in place of the one that captured this object.
    m_accessibility.observeChanges({});
}

bool PermissionsManager::isAccessibilityTrusted() const
{
    return m_accessibility.isTrusted();
}

MicrophoneAuthorization PermissionsManager::microphoneStatus() const
{
    return m_microphone.status();
}

void PermissionsManager::observeAccessibilityChanges(std::function<void(AccessibilityChangePhase)> handler)
{
    m_accessibilityHandler = std::move(handler);
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    m_accessibility.observeChanges([this, alive] {
        if (alive.isAlive())
            accessibilityChanged();
    });
}

void PermissionsManager::accessibilityChanged()
{
    // Every announcement tears all shortcut taps down; a burst of them must not keep the
    // shortcuts away, so a burst counts once, at its end.
    const double now = m_clock.uptime();
    // The interval runs from the last announcement, not the last change. Announced at 10.0, a
    // change at 10.4 is put off by 0.6 to 11.0, and another at 10.7 finds that one queued and adds
    // nothing.
    if (m_lastChangeAt && now - *m_lastChangeAt < minimumChangeInterval) {
        // The rechecks of the earlier change would read a state that is moving again.
        for (WorkItem& item : m_accessibilityRechecks)
            item.cancel();
        m_accessibilityRechecks.clear();
        // A queued announcement is kept rather than postponed, so an unbroken stream of changes
        // still gets one through per interval.
        if (!m_pendingChange.isValid() || m_pendingChange.isCancelled()) {
            const LifetimeGuard::Watch alive = m_lifetime.watch();
            m_pendingChange = m_mainQueue.after(minimumChangeInterval - (now - *m_lastChangeAt), [this, alive] {
                if (alive.isAlive()) {
                    // Emptied before announcing, so that a change arriving from then on can queue
                    // its own announcement.
                    m_pendingChange = {};
                    announceAccessibilityChange();
                }
            });
        }
        return;
    }
    announceAccessibilityChange();
}

void PermissionsManager::announceAccessibilityChange()
{
    // Set before the handler runs, so that a change the handler itself brings about falls within
    // the interval and is put off instead of recursing.
    m_lastChangeAt = m_clock.uptime();
    mlog(QStringLiteral("🔔 accessibility changed (AT-SPI enabled at the instant=%1)")
             .arg(boolText(m_accessibility.isTrusted())));
    // The last recheck comes after the minimum interval has passed: with a new announcement 1.5
    // seconds after the previous one, the 2.0 recheck is still queued and would report on the
    // older change.
    for (WorkItem& item : m_accessibilityRechecks)
        item.cancel();
    m_accessibilityRechecks.clear();
    if (m_accessibilityHandler)
        m_accessibilityHandler(AccessibilityChangePhase::broadcast());
    const LifetimeGuard::Watch alive = m_lifetime.watch();
    for (double delay : recheckDelays) {
        m_accessibilityRechecks.push_back(m_mainQueue.after(delay, [this, alive, delay] {
            if (!alive.isAlive())
                return;
            mlog(QStringLiteral("🔔 recheck +%1s — AT-SPI enabled=%2")
                     .arg(delayText(delay), boolText(m_accessibility.isTrusted())));
            // The handler is looked up when the recheck runs, so one replaced in the meantime gets
            // the remaining rechecks.
            if (m_accessibilityHandler)
                m_accessibilityHandler(AccessibilityChangePhase::recheck(delay));
        }));
    }
}

void PermissionsManager::requestAccessibility()
{
    if (m_accessibility.isTrusted()) {
        accessibilityGranted = true;
        return;
    }
    const QString key = PermissionsSettingsKeys::didPromptAccessibility;
    // The prompt is used once per stored flag, and later requests open the settings instead. A
    // flag that is absent or cannot be read counts as not prompted yet.
    if (m_defaults.boolean(key).valueOr(false)) {
        openSettings(QString::fromLatin1(accessibilityAnchor));
        return;
    }
    m_defaults.setBoolean(key, true);
    m_accessibility.prompt();
}

// With a settled status the completion runs before this call returns; with an undetermined one it
// runs later, from the main queue. An empty completion is allowed.
void PermissionsManager::requestMicrophone(std::function<void(bool)> completion)
{
    const MicrophoneAuthorization status = m_microphone.status();
    mlog(QStringLiteral("🎤 mic request — pre-status=%1 location=%2")
             .arg(static_cast<int>(status))
             .arg(toString(currentInstallLocation())));
    switch (status) {
    case MicrophoneAuthorization::notDetermined: {
        // Stored before the check for an outstanding request, so the first caller and those who
        // join it are answered by the same loop.
        m_microphoneCompletions.push_back(completion);
        if (m_microphoneRequestInFlight)
            return;
        m_microphoneRequestInFlight = true;
        const LifetimeGuard::Watch alive = m_lifetime.watch();
        // The queue and the permission belong to the composition root and outlive the manager.
        MainQueue& queue = m_mainQueue;
        MicrophonePermission& microphone = m_microphone;
        m_microphone.requestAccess([this, alive, completion, &queue, &microphone](bool granted) {
            // Posting keeps the members on the main queue and the completions out of the
            // requestAccess() call, even if the permission answers immediately.
            queue.post([this, alive, completion, &microphone, granted] {
                mlog(QStringLiteral("🎤 mic requestAccess → granted=%1 post-status=%2")
                         .arg(boolText(granted))
                         .arg(static_cast<int>(microphone.status())));
                // With the manager gone its list cannot be read, so the completion is answered
                // from the copy captured here.
                if (!alive.isAlive()) {
                    if (completion)
                        completion(granted);
                    return;
                }
                m_microphoneRequestInFlight = false;
                microphoneGranted = granted;
                // The flag is down and the list taken out before any completion runs: one that
                // asks again starts a new request instead of altering the list being walked.
                const auto completions = std::exchange(m_microphoneCompletions, {});
                for (const auto& waiting : completions) {
                    if (waiting)
                        waiting(granted);
                }
            });
        });
        return;
    }
    case MicrophoneAuthorization::authorized:
        microphoneGranted = true;
        if (completion)
            completion(true);
        return;
    case MicrophoneAuthorization::restricted:
    case MicrophoneAuthorization::denied:
        // A refusal is not asked again from here; the user is taken to the settings and the
        // completion gets false without waiting for what they do there.
        microphoneGranted = false;
        openSettings(QString::fromLatin1(microphoneAnchor));
        if (completion)
            completion(false);
        return;
    }
}

void PermissionsManager::openSettings(const QString& anchor)
{
    if (m_settings.open(anchor))
        return;
    QString explanation;
    if (anchor == QLatin1String(accessibilityAnchor))
        explanation = QStringLiteral("Turn on Assistive Technologies in your desktop's accessibility settings, "
                                     "then come back to Mirvane.");
    else if (anchor == QLatin1String(microphoneAnchor))
        explanation = QStringLiteral("Connect a microphone and make sure it is not muted in your desktop's "
                                     "sound settings, then come back to Mirvane.");
    // An anchor other than the two known ones has no explanation, so its failure to open passes
    // silently.
    if (!explanation.isEmpty() && onSettingsHelp)
        onSettingsHelp(explanation);
}
