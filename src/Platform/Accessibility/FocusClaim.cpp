/*
 * Reduces a list of focus claims to one process id, using the number of focus claimants to decide
 * which flags an entry must match.
 */
#include "Platform/Accessibility/FocusClaim.h"

namespace {

std::optional<qint64> onlyOne(const std::vector<FocusClaim>& claims, bool (*keep)(const FocusClaim&))
{
    std::optional<qint64> found;
    for (const FocusClaim& claim : claims) {
        if (!keep(claim))
            continue;
        // Several entries of one pid still agree; a second, different pid makes the answer empty
        // instead of letting list order decide.
        if (found && *found != claim.pid)
            return std::nullopt;
        found = claim.pid;
    }
    return found;
}

} // namespace

std::optional<qint64> frontmostOf(const std::vector<FocusClaim>& claims)
{
    const auto claiming = [](const FocusClaim& c) { return c.claimsFocus; };
    std::size_t claimants = 0;
    for (const FocusClaim& claim : claims)
        claimants += claim.claimsFocus ? 1 : 0;
    if (claimants == 1)
        return onlyOne(claims, claiming);
    if (claimants > 1)
        return onlyOne(claims, [](const FocusClaim& c) { return c.claimsFocus && c.frameActive; });
    return onlyOne(claims, [](const FocusClaim& c) { return c.frameActive; });
}
