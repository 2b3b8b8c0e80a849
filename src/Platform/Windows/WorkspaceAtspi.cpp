/*
 * Builds the workspace from the focus claims on the accessibility bus: each claim becomes
 * WindowFacts, which the base class matches against the desktop entries. Every question fetches
 * the claims again, with a time limit, and nothing is kept between calls.
 */
#include "Platform/Windows/WorkspaceAtspi.h"

#include "Platform/Accessibility/FocusAccessibilityAtspi.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Enough for the bus's answers about every application; a hung one must not stall the caller.
constexpr double claimsTimeout = 0.5;

WindowFacts factsOf(const FocusClaim& claim)
{
    WindowFacts facts;
    facts.pid = claim.pid;
    // GTK names an application after its program, which desktop ids often are.
    facts.wmClassInstance = claim.name;
    // The link target is empty when the process is gone or may not be inspected; the path then
    // stays empty and the match rests on the name.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(claim.pid));
    if (!exe.isEmpty())
        facts.executablePath = QFileInfo(exe).canonicalFilePath();
    return facts;
}

} // namespace

WorkspaceAtspi::WorkspaceAtspi(FocusAccessibilityAtspi& accessibility, QStringList applicationDirs)
    : WorkspaceDesktopEntries(std::move(applicationDirs))
    , m_accessibility(accessibility)
{
}

bool WorkspaceAtspi::isAvailable() const
{
    return m_accessibility.isAvailable();
}

std::optional<ApplicationInfo> WorkspaceAtspi::frontmostApplication()
{
    // One snapshot serves both the choice of the pid and the lookup of its claim, so the two
    // cannot disagree.
    const std::vector<FocusClaim> claims = m_accessibility.focusClaims(claimsTimeout);
    const std::optional<qint64> pid = frontmostOf(claims);
    if (!pid)
        return std::nullopt;
    for (const FocusClaim& claim : claims) {
        if (claim.pid == *pid)
            return applicationOf(factsOf(claim));
    }
    return std::nullopt;
}

QList<ApplicationInfo> WorkspaceAtspi::runningApplications()
{
    QList<ApplicationInfo> apps;
    for (const FocusClaim& claim : m_accessibility.focusClaims(claimsTimeout))
        apps.append(applicationOf(factsOf(claim)));
    return apps;
}
