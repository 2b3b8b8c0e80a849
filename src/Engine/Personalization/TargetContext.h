#pragma once

#include <QSet>
#include <QString>

#include <optional>

// Where a dictation goes: the frontmost application's desktop-entry id and name and, for a
// browser while website matching is on, the host of its active tab exactly as the tab's URL
// gives it. Hosts are normalized only when they are compared.
struct TargetContext
{
    std::optional<QString> bundleID;
    std::optional<QString> appName;
    std::optional<QString> host;

    bool operator==(const TargetContext&) const = default;

    // Desktop ids of the browsers whose active tab is read; an exact, case-sensitive test.
    static const QSet<QString>& scriptableBrowsers();

    // Lower case, trimmed, without one leading "www.".
    static QString normalize(const QString& host);
    // The bare, normalized host of a website the user typed, or absent when there is none.
    static std::optional<QString> hostFromUserInput(const QString& input);
};
